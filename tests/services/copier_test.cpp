// The record copier from a working file to an interface file or another
// data base: the data groups it walks in runs give the same file, status,
// messages and walk as the record-by-record walk. The record-by-record walk is the one the copy
// takes with traces switched on (print switch 4 of SRES73), so each case is
// copied twice, once each way, and the two files compared byte for byte.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "base/runenv.h"
#include "datastore/datastore.h"
#include "platform/recio.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/services.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

constexpr int kPrintUnit = 61;
constexpr int kMessageUnit = 62;
constexpr int kOutUnit = 70;
constexpr int kInUnit = 71;

// A record of REF with N words: its count, the reference value (word 2,
// or word 3 for record type 3) and fractions that show any word out of
// place.
std::vector<float> record(int ref, int n, int rtype = 1) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 1; k < n; ++k)
        v[static_cast<std::size_t>(k)] = static_cast<float>(ref) + 0.001f * static_cast<float>(k);
    v[0] = static_cast<float>(n);
    const std::size_t at = rtype == 3 ? 2 : 1;
    if (static_cast<std::size_t>(n) > at) v[at] = static_cast<float>(ref);
    if (rtype == 3 && n > 1) v[1] = 1.0f;
    return v;
}

class CopierRuns : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        iw_ = dir_.file("iw.txt");
        ASSERT_EQ(recio::open(kPrintUnit, {.file = iw_, .status = recio::OpenStatus::Replace}), 0);
        ASSERT_EQ(recio::open(kMessageUnit, {.file = dir_.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
        int nstars = 3, mstaru = 2;
        MELDOR(kMessageUnit, nstars, mstaru);
        Word lengt = 400000, nwr = 256;
        IDHS00("LENGT", lengt, 1);
        IDHS00("NWR", nwr, 1);
        std::vector<int> mmdfu;
        for (int k = 1; k <= 4; ++k) mmdfu.push_back(-(30 + k));
        const std::vector<int> mcdfu = {10, 20};
        int ncda = 30, istat = 0;
        KIFTOL(kPrintUnit, kPrintUnit, ncda, mcdfu, 4, mmdfu, istat);
        ASSERT_EQ(istat, 0);
        set_dhs_print_unit(kPrintUnit);
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "W1", ".KIN", st);
        ASSERT_EQ(st.trimmed(), "EMPTY");
        working_file_both();
    }
    void TearDown() override {
        reset_all();
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        EXPECT_EQ(recio::close(kMessageUnit), 0);
    }
    static void reset_all() {
        reset_datastore();
        reset_resultdata();
        reset_base();
    }
    static void working_file_both() {
        int in = 1, out = 1, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
        ASSERT_GE(ierr, 0);
    }
    static void table(std::string_view name, int slots, int code) {
        const std::array<int, 3> itab{slots, 0, 0};
        ASSERT_GE(PTAB73(name, itab, code), 0) << name;
    }
    static void put(std::string_view name, const std::vector<float>& v) {
        int m = static_cast<int>(v.size()), e = 0;
        PRES73(name, static_cast<int>(v.size()), v, m, e);
        ASSERT_EQ(e, 0) << name << " " << v.size();
    }
    // Words FROM.. of record REF of a data group of one reference value
    // written over (the record keeps its length N).
    static void overwrite(std::string_view name, int ref, int n, int from, std::vector<float> words) {
        words.resize(static_cast<std::size_t>(n - from + 1));
        const std::array<int, 1> r{ref};
        int m = static_cast<int>(words.size()), e = 0;
        PREM73(name, n, r, 1, from, words, m, e);
        ASSERT_EQ(e, 0) << name << " " << ref;
    }
    static void remove(std::string_view name, int ref) {
        const std::array<int, 1> r{ref};
        int nw = 0, e = 0;
        DREC73(name, nw, r, 1, e);
        ASSERT_GE(e, 0);
    }

    std::vector<std::string> printed() {
        EXPECT_EQ(recio::flush(kPrintUnit), 0);
        return test::read_lines(iw_);
    }

    struct Copy {
        int status = -999999;
        std::string file;
        std::vector<std::string> lines;  // printed during the copy
        std::vector<Word> walk;          // walk position of each data group after it
    };
    // The working file copied to file NAME of kind KIND (FORMATTED or
    // UNFORMATTED), with print switch IPRINT.
    Copy copy(const std::string& name, std::string_view kind, int iprint) {
        Copy c;
        const std::string path = dir_.file(name);
        recio::OpenSpec s{.file = path, .status = recio::OpenStatus::Replace};
        if (kind == "UNFORMATTED") s.form = recio::Form::Unformatted;
        EXPECT_EQ(recio::open(kOutUnit, s), 0);
        int in = 1, out = kOutUnit, ierr = 0;
        SRES73(in, "KULMEX", out, kind, iprint, ierr);
        EXPECT_GE(ierr, 0);
        const std::size_t before = printed().size();
        c.status = MRES73(0);
        EXPECT_EQ(recio::close(kOutUnit), 0);
        const std::vector<std::string> all = printed();
        c.lines.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        c.file = test::read_file(path);
        for (Word j = 1; j <= data_group_count(); ++j) {
            const DataGroupEntry g = data_group_entry(j);
            int ind = 0, nref = 0, irec = 0, e = 0;
            IDGR73(g.name, ind, nref, irec, e);
            c.walk.push_back(ind > 0 ? data_group_walk_position(ind) : -1);
        }
        int gone = -kOutUnit, one = 1;
        SRES73(one, "KULMEX", gone, kind, 0, ierr);
        working_file_both();
        return c;
    }
    // The working file BUILD makes, in a session of its own, copied into a
    // new data base file with print switch IPRINT: the file's bytes once
    // closed.
    Copy copy_to_base(const std::function<void()>& build, int iprint) {
        TearDown();
        SetUp();
        build();
        Copy c;
        FixedText st(8, "NEW");
        OPEN73(2, dir_.path().string() + "/", "OUT", ".KIN", st);
        EXPECT_EQ(st.trimmed(), "EMPTY");
        int in = 1, out = 2, ierr = 0;
        SRES73(in, "KULMEX", out, "KULMEX", iprint, ierr);
        EXPECT_GE(ierr, 0);
        const std::size_t before = printed().size();
        c.status = MRES73(10);  // the whole file, as WRITE KIN copies it
        const std::vector<std::string> all = printed();
        c.lines.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        for (Word j = 1; j <= data_group_count(); ++j) {
            const DataGroupEntry g = data_group_entry(j);
            if (g.file != 1) continue;
            int ind = 0, nref = 0, irec = 0, e = 0;
            IDGR73(g.name, ind, nref, irec, e);
            c.walk.push_back(ind > 0 ? data_group_walk_position(ind) : -1);
        }
        EXPECT_GE(CLOS73(0), 0);
        const std::string path = dir_.file("OUT.KIN");
        c.file = test::read_file(path);
        std::filesystem::remove(path);
        return c;
    }
    // Copies of the working file in runs and record by record, to a file
    // of each kind: the same bytes, status and walk. Returns the copies in runs (formatted,
    // unformatted, data base).
    // BUILD makes the working file again for each data base output.
    std::array<Copy, 3> copies_agree(const std::string& what, const std::function<void()>& build) {
        std::array<Copy, 3> runs;
        int k = 0;
        for (std::string_view kind : {"FORMATTED", "UNFORMATTED"}) {
            const std::string ext = kind == "FORMATTED" ? ".KIF" : ".KIU";
            Copy fast = copy("runs" + ext, kind, 0);
            const Copy single = copy("single" + ext, kind, 4);
            EXPECT_EQ(fast.status, single.status) << what << " " << kind;
            EXPECT_TRUE(fast.file == single.file) << what << " " << kind << ": files differ";
            EXPECT_FALSE(fast.file.empty()) << what << " " << kind;
            EXPECT_EQ(fast.walk, single.walk) << what << " " << kind;
            runs[static_cast<std::size_t>(k++)] = std::move(fast);
        }
        Copy fast = copy_to_base(build, 0);
        const Copy single = copy_to_base(build, 4);
        EXPECT_EQ(fast.status, single.status) << what << " data base";
        EXPECT_TRUE(fast.file == single.file) << what << " data base: files differ";
        EXPECT_FALSE(fast.file.empty()) << what << " data base";
        EXPECT_EQ(fast.walk, single.walk) << what << " data base";
        runs[2] = std::move(fast);
        return runs;
    }
    // The formatted file at KIF read into a new data base (as READ
    // KIF-FORMATTED copies it), read ahead by a thread (the records of a
    // data group put in runs) or by the unit alone (record by record); with
    // ROOM > 0 the data base may grow by that many words only.
    Copy read_to_base(const std::string& kif, bool ahead, Word room = 0) {
        TearDown();
        SetUp();
        Copy c;
        set_read_ahead_from(ahead ? 0 : std::int64_t{1} << 40);
        FixedText st(8, "NEW");
        OPEN73(2, dir_.path().string() + "/", "OUT", ".KIN", st);
        EXPECT_EQ(st.trimmed(), "EMPTY");
        EXPECT_EQ(recio::open(kInUnit, {.file = kif, .status = recio::OpenStatus::Old, .action = recio::Action::Read}), 0);
        int in = kInUnit, out = 2, ierr = 0;
        SRES73(in, "FORMATTED", out, "KULMEX", 0, ierr);
        EXPECT_GE(ierr, 0);
        if (room > 0) set_md_capacity(2, md_written_length(2) + room);
        const std::size_t before = printed().size();
        c.status = MRES73(0);
        if (dhs_error() < 0) (void)take_dhs_error();
        const std::vector<std::string> all = printed();
        c.lines.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(recio::close(kInUnit), 0);
        (void)CLOS73(0);
        const std::string path = dir_.file("OUT.KIN");
        c.file = test::read_file(path);
        std::filesystem::remove(path);
        return c;
    }
    // The same file read both ways: the same status, lines and data base.
    Copy reads_agree(const std::string& what, const std::string& kif, Word room = 0) {
        Copy run = read_to_base(kif, true, room);
        const Copy single = read_to_base(kif, false, room);
        EXPECT_EQ(run.status, single.status) << what;
        EXPECT_EQ(run.lines, single.lines) << what;
        EXPECT_FALSE(run.file.empty()) << what;
        EXPECT_TRUE(run.file == single.file) << what << ": data bases differ";
        return run;
    }

    static int count_of(const std::vector<std::string>& lines, std::string_view text) {
        int n = 0;
        for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    test::TempDir dir_;
    std::string iw_;
};

// The head line of a record in a formatted file: the name in 8 columns,
// then its first words.
std::string head_line(std::string_view name, std::initializer_list<double> words) {
    std::string l(name);
    l.resize(8, ' ');
    char b[32];
    for (double w : words) {
        std::snprintf(b, sizeof b, "  %.8E", w);
        l += b;
    }
    return l;
}

// A model of several kinds of data groups side by side: runs across more
// than one table read, gaps, a deleted record, records longer than the
// copier's buffer (continued in pieces), a record whose own reference
// value differs from its slot (handed on as the walk finds it), groups of
// record types 1, 2 and 3, one of two reference values, one left empty and
// one that starts with long records only.
TEST_F(CopierRuns, SameFileAsRecordByRecord) {
    const auto build = [] {
        table("XRECONE", 1400, 11);  // record type 1: a buffer of 1028 words
        table("GCOORD", 1400, 21);   // open-ended: a buffer of 1025 words
        table("GNODE", 40, 31);      // the reference value in word 3
        const std::array<int, 3> two{2, 30, 0};
        ASSERT_GE(PTAB73("RVNODDIS", two, 22), 0);
        table("GELTH", 10, 21);
        // Records longer than the buffer one after another (runs stop at once
        // and are given up for the group), then short ones.
        table("GELREF1", 700, 21);
        for (int ref = 1; ref <= 650; ++ref) put("GELREF1", record(ref, ref <= 24 ? 1100 + ref : 5 + ref % 3));
        for (int ref = 1; ref <= 1300; ++ref) {
            if (ref % 97 == 0 || (ref > 600 && ref < 640)) continue;  // gaps, one a long run of them
            put("XRECONE", record(ref, 3 + ref % 4));
            // Long records of the open-ended group: near the start of a run,
            // at the last slot of a table read, at the end.
            const int n = ref == 3 || ref == 513 || ref == 1300 ? 2500 + ref : 4 + ref % 9;
            put("GCOORD", record(ref, n));
            if (ref <= 30) {
                put("GNODE", record(ref, 4, 3));
                put("RVNODDIS", {5.0f, 1.0f, static_cast<float>(ref), 0.5f, 0.25f});
                put("RVNODDIS", {5.0f, 2.0f, static_cast<float>(ref), -0.5f, 0.75f});
            }
        }
        remove("XRECONE", 800);
        remove("GCOORD", 1);
        // Record 40 of XRECONE carries reference value 41: the walk hands it
        // on under slot 40 (and so does a run).
        overwrite("XRECONE", 40, 3, 2, {41.0f});
        // Text descriptions (record type 4, packed texts), one missing.
        table("TDNODE", 50, 41);
        for (int ref = 1; ref <= 40; ++ref) {
            if (ref == 17) continue;
            const std::array<FixedText, 2> lines{FixedText(20, "NODE " + std::to_string(ref)),
                                                 FixedText(20, "SECOND LINE")};
            ASSERT_EQ(PTXT73("TDNODE", std::array<int, 1>{ref}, 1, "NAME" + std::to_string(ref), 1 + ref % 2, lines,
                             1 + ref % 2),
                      0);
        }
        // Exactly the buffer, and one word over it.
        put("XRECONE", record(1301, 1028));
        put("XRECONE", record(1302, 1029));
    };
    build();
    const auto runs = copies_agree("model", build);
    for (const Copy& c : runs) {
        EXPECT_GE(c.status, 0);
        for (Word w : c.walk) EXPECT_EQ(w, 0) << "the end of each walk resets it";
    }
    EXPECT_TRUE(runs[0].lines.empty()) << runs[0].lines.front();
    EXPECT_TRUE(runs[1].lines.empty()) << runs[1].lines.front();
    // Put into a data base, XRECONE 40 takes the slot of 41, whose own
    // record then finds it taken: said once.
    EXPECT_EQ(count_of(runs[2].lines, "Record is already established. IDGR:XRECONE        1      41"), 1);
    EXPECT_EQ(runs[2].lines.size(), 2u);
    // The formatted file holds every record put, XRECONE 40 with its own
    // words, none of the deleted ones.
    const std::string& kif = runs[0].file;
    EXPECT_NE(kif.find(head_line("XRECONE", {3.0, 41.0, 0.0})), std::string::npos);
    EXPECT_NE(kif.find(head_line("XRECONE", {1029.0, 1302.0})), std::string::npos);
    EXPECT_NE(kif.find(head_line("XRECONE", {5.0, 1298.0})), std::string::npos);
    EXPECT_EQ(kif.find(head_line("XRECONE", {3.0, 800.0})), std::string::npos);
    // An open-ended record goes out without its count: the long one whole.
    const std::size_t long513 = kif.find(head_line("GCOORD", {513.0}));
    ASSERT_NE(long513, std::string::npos);
    char last[32];
    std::snprintf(last, sizeof last, "%.8E", static_cast<double>(record(513, 3013).back()));
    EXPECT_NE(kif.find(last, long513), std::string::npos) << "its last word " << last;
    EXPECT_EQ(kif.find(head_line("GCOORD", {1.0})), std::string::npos);
    EXPECT_NE(kif.find(head_line("GELREF1", {24.0})), std::string::npos);
    EXPECT_NE(kif.find("NODE 40"), std::string::npos);
    EXPECT_EQ(kif.find("NODE 17"), std::string::npos);
    EXPECT_NE(kif.find(head_line("GELREF1", {650.0})), std::string::npos);
}

// A destroyed record (count 0 or below) stops the copy with GREC73's
// message and status, after every record before it, in runs as record by
// record.
TEST_F(CopierRuns, DestroyedRecordStopsWhereItAlwaysDid) {
    struct Case {
        const char* what;
        int ref;
        float count;
    };
    const Case cases[] = {{"count 0 in the first run", 5, 0.0f},
                          {"count 0 deep in a later run", 703, 0.0f},
                          {"negative count", 513, -3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto build = [&c] {
            table("XRECONE", 1000, 11);
            for (int ref = 1; ref <= 900; ++ref)
                if (ref % 50 != 0) put("XRECONE", record(ref, 4));
            overwrite("XRECONE", c.ref, 4, 1, {c.count, static_cast<float>(c.ref)});
        };
        TearDown();
        SetUp();
        build();
        const auto runs = copies_agree(c.what, build);
        for (const Copy& r : runs) {
            EXPECT_LT(r.status, 0);
            EXPECT_EQ(count_of(r.lines, "Record is empty or destroyed. IDGR:XRECONE"), 1);
            EXPECT_EQ(count_of(r.lines, "ERROR RETURN FROM MRES73"), 1);
            ASSERT_FALSE(r.walk.empty());
            EXPECT_EQ(r.walk[0], c.ref) << "the walk stays at the destroyed record";
        }
        // The records before it are in the file, the ones after not.
        const std::string& kif = runs[0].file;
        EXPECT_NE(kif.find(head_line("XRECONE", {4.0, c.ref - 1.0})), std::string::npos);
        EXPECT_EQ(kif.find(head_line("XRECONE", {4.0, c.ref + 1.0})), std::string::npos);
    }
}

// A write that ends the copy with a positive status (the further words of a
// long record refused outside the shorter record the output already holds)
// comes back negative: its callers take every status from 0 up as a copy
// done.
TEST_F(CopierRuns, APositiveStatusThatEndsTheCopyComesBackNegative) {
    table("XRECONE", 10, 11);
    put("XRECONE", record(1, 1500));
    FixedText st(8, "NEW");
    OPEN73(2, dir_.path().string() + "/", "OUT", ".KIN", st);
    ASSERT_EQ(st.trimmed(), "EMPTY");
    int in = 2, out = 2, ierr = 0;
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    ASSERT_GE(ierr, 0);
    table("XRECONE", 10, 11);
    put("XRECONE", record(1, 4));
    in = 1;
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    ASSERT_GE(ierr, 0);
    const std::size_t before = printed().size();
    const int status = MRES73(10);
    const std::vector<std::string> all = printed();
    const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(status, -rc::kOutsideRecord);
    EXPECT_EQ(count_of(lines, "ERROR RETURN FROM MRES73"), 1) << ::testing::PrintToString(lines);
    EXPECT_GE(CLOS73(0), 0);
}

// A NaN or an infinity in the working file is no number of an interface
// file: WRITE stops at its record and names it, and the file holds the
// records before it only. The put path stores no such value, so it is laid
// into the file's bytes, as a file damaged elsewhere would hold it.
TEST_F(CopierRuns, ANumberTheReaderRefusesStopsTheCopyAtItsRecord) {
    constexpr float kMark = 7777.5f;  // word 5 of record 3 until it is damaged
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        for (const std::string kind : {"FORMATTED", "UNFORMATTED"}) {
            SCOPED_TRACE(kind);
            TearDown();
            SetUp();
            table("XRECONE", 10, 11);
            for (int ref = 1; ref <= 5; ++ref) {
                std::vector<float> v = record(ref, 6);
                if (ref == 3) v[4] = kMark;
                put("XRECONE", v);
            }
            ASSERT_EQ(PSEL73(1, false), 0);
            ASSERT_GE(CLOS73(1), 0);
            std::string kin = test::read_file(dir_.file("W1.KIN"));
            const auto bytes = [](float f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); };
            const std::size_t at = kin.find(bytes(kMark));
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(kin.find(bytes(kMark), at + 1), std::string::npos);
            kin.replace(at, sizeof(float), bytes(bad));
            test::write_file(dir_.file("W1.KIN"), kin);
            FixedText st(8, "OLD");
            OPEN73(1, dir_.path().string() + "/", "W1", ".KIN", st);
            ASSERT_EQ(st.trimmed(), "RESULTS");
            working_file_both();
            int ref = 1, ierr = 0;
            CSEL73(ref, ierr);
            ASSERT_EQ(ierr, 0);
            const Copy c = copy("out", kind, 0);
            EXPECT_LT(c.status, 0);
            EXPECT_EQ(count_of(c.lines, "in word       5 of record IDGR: XRECONE"), 1);
            EXPECT_EQ(count_of(c.lines, "ERROR RETURN FROM MRES73"), 1);
            if (kind == "FORMATTED") {
                EXPECT_NE(c.file.find(head_line("XRECONE", {6.0, 2.0})), std::string::npos);
                EXPECT_EQ(c.file.find(head_line("XRECONE", {6.0, 3.0})), std::string::npos);
                EXPECT_EQ(c.file.find("NaN"), std::string::npos);
                EXPECT_EQ(c.file.find("Inf"), std::string::npos);
            }
        }
    }
}

// A line of a formatted file: the name in 8 columns, the numbers in
// fields of 16 (24 when WIDE).
std::string kif_line(std::string_view name, std::initializer_list<double> v, bool wide = false) {
    std::string l(name);
    l.resize(8, ' ');
    char b[40];
    for (double x : v) {
        std::snprintf(b, sizeof b, wide ? "%24.16E" : "%16.8E", x);
        l += b;
    }
    return l + "\n";
}

// A model file of the kinds a READ meets, with runs of records of one data
// group over several blocks of the reading ahead, each run broken now and
// then by a record of another kind: open-ended records with and without
// continuation lines (GNODE, GCOORD, GELMNT1), counted ones of one and of
// two reference values (RDRESREF, RVNODDIS after its table's definition),
// records longer than the copier's buffer in the middle of a run, a text
// record, a stretch at width 24 (double precision), the end records.
std::string model_kif(int n) {
    std::string f = kif_line("IDENT", {1, 1, 3, 0});
    for (int i = 1; i <= n; ++i) {
        f += kif_line("GNODE", {double(i), double(i), 6, 123456});
        if (i % 701 == 0) f += kif_line("TEXT", {1, 0, 1, 72}) + std::string(72, 'T') + "\n";
    }
    for (int i = 1; i <= n; ++i) {
        f += kif_line("GCOORD", {double(i), 0.5 * i, -0.25 * i, 1.0e-3 * i});
        if (i % 997 == 0) {  // longer than the buffer: continued in pieces
            for (int k = 0; k < 300; ++k) f += kif_line("", {double(k), 0.5, 0.25 + i, 1.0});
        } else if (i % 5 == 0) {
            f += kif_line("", {7.0 + i, 8.0});
        }
        if (i % 1500 == 0) f += kif_line("GNODE", {double(n + i), double(n + i), 6, 0});
    }
    for (int i = 1; i <= n; ++i)
        f += kif_line("GELMNT1", {double(i), double(i), 15, 0}) + kif_line("", {double(i), double(i % n + 1), 0, 0});
    for (int c = 1; c <= 40; ++c) {
        f += kif_line("RDRESREF", {8, double(c), 1, 10.0 * c}) + kif_line("", {1, 0, 0, 0});
        if (c == 20) f += kif_line("GELMNT1", {double(n + 1), double(n + 1), 15, 0}) + kif_line("", {1, 2, 0, 0});
    }
    f += kif_line("RVNODDIS", {-4, 2, 2, double(n)});
    for (int c = 1; c <= 2; ++c)
        for (int i = 1; i <= n; ++i)
            f += kif_line("RVNODDIS", {7, double(c), double(i), 1}) +
                 kif_line("", {1.0e-4 * (i % 977), -1.0e-4 * (i % 313), 3.5e-4});
    // Coordinates of more digits than single precision holds.
    f += "FORMAT24            2.00           24.16\n";
    for (int i = 1; i <= 300; ++i)
        f += kif_line("GCOORD", {double(n + i), 0.1234567890123 * i, -1.0 / 3.0, 2.0 / 7.0 * i}, true);
    f += "FORMAT16            2.00           16.80\n";
    for (int i = 1; i <= 300; ++i) f += kif_line("GNODE", {double(2 * n + i), double(2 * n + i), 6, 0});
    f += kif_line("IEND", {1, 0, 0, 0}) + kif_line("IEND", {2, 0, 0, 0});
    return f;
}

// READ of a model file: the records put in runs give the data base that the
// same records put one by one give, byte for byte, with the same status and
// lines; so do a bad line and a full disk in the middle of a run.
TEST_F(CopierRuns, ReadInRunsGivesTheDataBaseOfSinglePuts) {
    const std::string kif = dir_.file("model.KIF");
    std::string model = model_kif(6000);
    ASSERT_GT(model.size(), std::size_t{6} << 18);  // several blocks of the reading ahead
    test::write_file(kif, model);
    const Copy whole = reads_agree("whole file", kif);
    EXPECT_GE(whole.status, 0);
    EXPECT_GT(whole.file.size(), model.size() / 4);

    // A number spoilt in the middle of a run: of a GCOORD header, of a
    // continuation line of GCOORD, of an RVNODDIS header.
    const std::size_t coords = model.find("\nGCOORD ");
    const std::size_t results = model.find("\nRVNODDIS  7");
    ASSERT_NE(results, std::string::npos);
    for (const std::size_t at : {model.find("\nGCOORD ", coords + 250000), model.find("\n        ", coords + 400000),
                                 model.find("\nRVNODDIS", results + 300000)}) {
        SCOPED_TRACE(at);
        ASSERT_NE(at, std::string::npos);
        std::string bad = model;
        bad[at + 1 + 8 + 16 + 5] = 'x';
        test::write_file(kif, bad);
        const Copy c = reads_agree("a bad number", kif);
        EXPECT_LT(c.status, 0);
        EXPECT_EQ(count_of(c.lines, "Error reading formatted results file."), 1);
    }

    // The data base full in the middle of a run: the same record fails,
    // with the same report, and the data base holds the same before it.
    test::write_file(kif, model);
    // (Words of the file: 8 bytes.)
    const Word words = static_cast<Word>(whole.file.size() / 8);
    for (const Word room : {Word{20000}, words / 3, words * 3 / 4}) {
        SCOPED_TRACE(room);
        const Copy c = reads_agree("full", kif, room);
        EXPECT_LT(c.status, 0);
        EXPECT_FALSE(c.lines.empty());
    }
}

}  // namespace
}  // namespace brx
