// Runs of records put at once against the same records put one by one with
// PRES73_R: the same statuses, the same lines and the same file byte for
// byte, with the records the run leaves to PRES73_R put by it in their turn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/batchput.h"
#include "resultdata/records.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// The room of the caller's array for a record put alone.
constexpr int kRoom = 16;

// One step of a script: records of a data group (a run when put at once),
// or a table made.
struct Step {
    std::string group;
    std::vector<std::vector<float>> records;  // empty: PTAB73(group, {extent}, code)
    int extent = 0;
    int code = 0;
    Word room = 0;  // > 0: the file may grow by this many words only, during the step
    // Areas of these many single values taken on the file before the
    // records, the first, third, ... given back (holes below the end of the
    // file) and a slot of free space chosen from them.
    std::vector<Word> freed = {};
    int most = kRoom;  // the longest record the run is to take (its MAXNW)
};

// A record of N words with reference value REF in word RW (word 1 its
// count), its other words REF + k + 0.25 at word k + 1: any word out of
// place shows, and a reference taken from the wrong word is another one.
std::vector<float> record(int ref, int n, int rw = 2, float count = 0) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(ref + k) + 0.25f;
    v[0] = count != 0 ? count : static_cast<float>(n);
    if (n >= rw) v[static_cast<std::size_t>(rw - 1)] = static_cast<float>(ref);
    return v;
}

std::vector<std::vector<float>> records(std::initializer_list<int> refs, int n, int rw = 2) {
    std::vector<std::vector<float>> v;
    for (int r : refs) v.push_back(record(r, n + r % 3, rw));
    return v;
}

class PutRuns : public RdTest {
protected:
    struct Outcome {
        std::vector<int> statuses;  // of every record, in order
        std::vector<std::string> lines;
        std::string messages;
        std::string file;
        int by_runs = 0;  // records the runs put
    };

    // The script put on a new file, each record by PRES73_R or in runs.
    Outcome put_all(const std::vector<Step>& script, bool runs) {
        Outcome o;
        // A fresh start, as the fixture's, with the print and message files emptied.
        reset_all();
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        EXPECT_EQ(recio::close(kMessageUnit), 0);
        EXPECT_EQ(recio::open(kPrintUnit, {.file = iw_, .status = recio::OpenStatus::Replace}), 0);
        EXPECT_EQ(recio::open(kMessageUnit, {.file = dir_.file("msg.txt"), .status = recio::OpenStatus::Replace}), 0);
        int nstars = 3, mstaru = 2;
        MELDOR(kMessageUnit, nstars, mstaru);
        set_dhs_print_unit(kPrintUnit);
        EXPECT_EQ(start(30, 4), 0);
        const std::string file = dir_.path().string() + "/R1.KIN";
        std::remove(file.c_str());
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "R1", ".KIN", st);
        EXPECT_EQ(st.trimmed(), "EMPTY");
        int in = 0, out = 1, ierr = 0;
        SRES73(in, "DEFAULT", out, "KULMEX", 0, ierr);
        EXPECT_GE(ierr, 0);
        for (const Step& s : script) {
            if (s.records.empty()) {
                const std::array<int, 3> itab{s.extent, 0, 0};
                o.statuses.push_back(PTAB73(s.group, std::span<const int>(itab.data(), 1), s.code));
                continue;
            }
            const auto single = [&](const std::vector<float>& r) {
                const int nw = static_cast<int>(r.size());
                const std::size_t n = static_cast<std::size_t>(std::min(nw, kRoom));
                int room = kRoom, e = 0;
                PRES73_R(s.group, nw, std::span<const float>(r.data(), n), room, e);
                o.statuses.push_back(e);
                // A failure of the store is taken, as a command's end takes it.
                if (dhs_error() < 0) (void)take_dhs_error();
            };
            std::vector<Word> areas;
            for (const Word n : s.freed) areas.push_back(IAMS03(1, n));
            for (std::size_t i = 0; i < areas.size(); i += 2) REMS03(1, areas[i], s.freed[i]);
            if (!areas.empty()) ALSL03(1);
            EXPECT_GE(dhs_error(), 0);
            const Word cap = md_capacity(1);
            if (s.room > 0) set_md_capacity(1, md_written_length(1) + s.room);
            if (!runs) {
                for (const auto& r : s.records) single(r);
                set_md_capacity(1, cap);
                continue;
            }
            std::vector<float> words;
            std::vector<std::uint32_t> at{0};
            for (const auto& r : s.records) {
                words.insert(words.end(), r.begin(), r.end());
                at.push_back(static_cast<std::uint32_t>(words.size()));
            }
            std::size_t k = 0;
            while (k < s.records.size()) {
                const auto from = std::span<const std::uint32_t>(at).subspan(k);
                const PutRunOutcome p = put_record_run(s.group, words, from, s.most);
                for (int j = 0; j < p.put; ++j) o.statuses.push_back(0);
                o.by_runs += p.put;
                k += static_cast<std::size_t>(p.put);
                if (k == s.records.size()) break;
                if (p.status < 0) {
                    o.statuses.push_back(p.status);
                    if (dhs_error() < 0) (void)take_dhs_error();
                } else {
                    single(s.records[k]);
                }
                ++k;
            }
            set_md_capacity(1, cap);
        }
        EXPECT_EQ(CLOS73(1), 0);
        o.lines = printed();
        o.messages = messages();
        o.file = test::read_file(file);
        return o;
    }

    void same_both_ways(const std::vector<Step>& script, int at_least_by_runs) {
        const Outcome one = put_all(script, false);
        const Outcome run = put_all(script, true);
        EXPECT_GE(run.by_runs, at_least_by_runs);
        EXPECT_EQ(run.statuses, one.statuses);
        EXPECT_EQ(run.lines, one.lines);
        EXPECT_EQ(run.messages, one.messages);
        ASSERT_FALSE(one.file.empty());
        EXPECT_EQ(run.file.size(), one.file.size());
        EXPECT_TRUE(run.file == one.file) << "the files differ";
    }
};

// Groups of record types 2, 3 and 4 interleaved, gaps in the reference
// values, records of many lengths (across sector ends), records whose
// count word asks for more words than they bring.
TEST_F(PutRuns, InterleavedGroupsWithGapsAreTheSame) {
    std::vector<Step> script = {
        {"GCOORD", {}, 400, 20},
        {"GNODE", {}, 300, 30},
        {"TDNODE", {}, 50, 41},
    };
    std::vector<std::vector<float>> c, n, t;
    for (int r = 1; r <= 120; ++r) c.push_back(record(r, 3 + r % 13));
    for (int r = 1; r <= 90; r += 1 + r % 3) n.push_back(record(r, 4 + r % 9, 3));
    for (int r = 2; r <= 40; r += 2) t.push_back(record(r, 6));
    script.push_back({"GCOORD", {c.begin(), c.begin() + 50}});
    script.push_back({"GNODE", {n.begin(), n.begin() + 20}});
    script.push_back({"GCOORD", {c.begin() + 50, c.begin() + 51}});
    script.push_back({"TDNODE", t});
    script.push_back({"GCOORD", {c.begin() + 53, c.end()}});  // a gap of two
    script.push_back({"GNODE", {n.begin() + 20, n.end()}});
    script.push_back({"GCOORD", {record(200, 5, 2, 40), record(201, 2), record(205, 16)}});
    same_both_ways(script, 150);
}

// The run stops in front of every record PRES73_R answers otherwise or
// reports: beyond the table's extent (the table grows, 7305), put before
// (7304 and its lines), a reference of 0, longer than the room, into a
// temporary table, a table made again; the rest goes on in runs.
TEST_F(PutRuns, RecordsPutOtherwiseAreLeftToSingles) {
    std::vector<Step> script = {{"GCOORD", {}, 10, 20}, {"GNODE", {}, 10, 30}};
    script.push_back({"GCOORD", records({1, 2, 3, 4, 12, 13, 14, 3, 15, 16}, 5)});
    script.push_back({"GCOORD", {record(17, 6), record(0, 6), record(18, 6), record(19, kRoom + 4), record(20, 4)}});
    script.push_back({"GELREF1", records({1, 2, 3, 5}, 4)});  // no table: a temporary one
    script.push_back({"GNODE", records({2, 4, 6}, 5, 3)});
    script.push_back({"GCOORD", {}, 60, 20});  // made again, larger
    script.push_back({"GCOORD", records({21, 22, 30, 2, 31, 61, 62}, 7)});
    script.push_back({"GNODE", {record(8, 2, 3), record(9, 5, 3), record(11, 5, 3)}});  // no reference word; beyond
    same_both_ways(script, 10);
}

// Temporary tables (groups without a table, as a READ puts them): records
// appended in order go in runs across two groups put in turn; a gap, a
// record put before and a reference of 0 are left to PRES73_R, and the
// run takes up again after them.
TEST_F(PutRuns, TemporaryTablesTakeRecordsAppendedInOrder) {
    std::vector<Step> script;
    std::vector<int> first, second;
    for (int r = 1; r <= 200; ++r) first.push_back(r);
    for (int r = 1; r <= 150; ++r) second.push_back(r);
    std::vector<std::vector<float>> a, b;
    for (int r : first) a.push_back(record(r, 5));
    for (int r : second) b.push_back(record(r, 4 + r % 5, 3));
    script.push_back({"GCOORD", {a.begin(), a.begin() + 80}});
    script.push_back({"GNODE", {b.begin(), b.begin() + 60}});
    script.push_back({"GCOORD", {a.begin() + 80, a.end()}});
    script.push_back({"GNODE", {b.begin() + 60, b.end()}});
    script.push_back({"GCOORD", {record(205, 5), record(206, 5), record(3, 5), record(0, 5), record(207, 5)}});
    script.push_back({"GNODE", {record(151, 6, 3), record(151, 6, 3), record(152, 6, 3)}});
    same_both_ways(script, 340);
}

// A file that fills up within a run: the record whose words no longer fit
// fails in the run as in PRES73_R (reported in its words, its counts on the
// file), the records after it fail likewise, and once there is room again
// the puts go on.
TEST_F(PutRuns, FileThatFillsUpFailsAsInSingles) {
    std::vector<Step> script = {{"GCOORD", {}, 100, 20}};
    script.push_back({"GCOORD", records({1, 2, 3, 4, 5, 6}, 5)});
    Step full{"GCOORD", records({7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 6)};
    full.room = 40;  // words the file may still grow by
    script.push_back(full);
    script.push_back({"GCOORD", records({30, 31, 32}, 5)});
    const Outcome run = put_all(script, true);
    ASSERT_EQ(run.statuses.size(), 22U);
    int failed = 0;
    for (int st : run.statuses) failed += st < 0 ? 1 : 0;
    EXPECT_GE(failed, 1);
    EXPECT_LE(failed, 11);
    EXPECT_EQ(run.statuses[7], 0);
    EXPECT_EQ(run.statuses.back(), 0);
    same_both_ways(script, 8);
}

// Areas given back before and within the puts: the records' areas come out
// of the slot of free space and, when it is used up, from the free-area
// blocks or the end of the file again, as PRES73_R's would; an area taken
// and given back between two runs (the allocation account written by
// another) is found by the next run. Records of many lengths, so that the
// slot ends within a run.
TEST_F(PutRuns, AreasGivenBackAreTakenAgainAsInSingles) {
    std::vector<Step> script = {{"GCOORD", {}, 300, 20}};
    std::vector<std::vector<float>> c;
    for (int r = 1; r <= 300; ++r) c.push_back(record(r, 2 + r % 15));
    Step first{"GCOORD", {c.begin(), c.begin() + 40}};
    first.freed = {3000, 40, 700, 9, 2500};
    script.push_back(first);
    Step second{"GCOORD", {c.begin() + 40, c.begin() + 41}};
    second.freed = {5};
    script.push_back(second);
    Step third{"GCOORD", {c.begin() + 41, c.begin() + 200}};
    third.freed = {100, 60, 20, 61};
    script.push_back(third);
    std::vector<std::vector<float>> t;
    for (int r = 1; r <= 120; ++r) t.push_back(record(r, 3 + r % 7));
    Step temporary{"GELREF1", t};  // a temporary table: the slots in a work array
    temporary.freed = {400, 16, 900};
    script.push_back(temporary);
    script.push_back({"GCOORD", {c.begin() + 200, c.end()}});
    same_both_ways(script, 400);
}

// Runs longer than one piece of records put at once: a table on the file
// filled with gaps between runs of slots (written in pieces of consecutive
// slots) and a temporary table, in runs of hundreds of records of many
// lengths, so that pieces end within sectors and between them.
TEST_F(PutRuns, LongRunsGoInPiecesAsSingles) {
    std::vector<Step> script = {{"GCOORD", {}, 1500, 20}};
    std::vector<std::vector<float>> c, t;
    for (int r = 1; r <= 1400; r += 1 + (r % 97 == 0 ? 3 : 0)) c.push_back(record(r, 2 + r % 15));
    for (int r = 1; r <= 900; ++r) t.push_back(record(r, 3 + r % 11));
    script.push_back({"GCOORD", {c.begin(), c.begin() + 700}});
    script.push_back({"GELREF1", {t.begin(), t.begin() + 600}});
    script.push_back({"GCOORD", {c.begin() + 700, c.end()}});
    script.push_back({"GELREF1", {t.begin() + 600, t.end()}});
    same_both_ways(script, 2200);
}

// The longest record a run may take (its MAXNW): a record longer than it
// is left to PRES73_R, whose room is larger; with no room (0 or below) the
// run takes none at all. No run puts a record longer than it.
TEST_F(PutRuns, RecordsLongerThanTheRunsRoomAreLeftToSingles) {
    struct Row {
        int most;
        int fit;  // the records of a step no longer than MOST
    };
    for (const Row row : {Row{-1, 0}, Row{0, 0}, Row{3, 0}, Row{4, 12}, Row{6, 36}, Row{kRoom, 48}}) {
        SCOPED_TRACE(row.most);
        std::vector<std::vector<float>> c;
        for (int r = 1; r <= 48; ++r) c.push_back(record(r, 4 + r % 4));  // 4 to 7 words
        Step on_file{"GCOORD", c};
        on_file.most = row.most;
        Step temporary{"GELREF1", c};  // no table: a temporary one
        temporary.most = row.most;
        const std::vector<Step> script = {{"GCOORD", {}, 100, 20}, on_file, temporary};
        const Outcome one = put_all(script, false);
        const Outcome run = put_all(script, true);
        // The temporary table takes every record that fits in runs; the
        // table on the file may leave some to PRES73_R for its counts.
        EXPECT_LE(run.by_runs, 2 * row.fit);
        EXPECT_GE(run.by_runs, row.fit);
        EXPECT_EQ(run.statuses, one.statuses);
        EXPECT_TRUE(run.file == one.file) << "the files differ";
    }
}

// Kinds the run does not take at all: nothing put, nothing printed.
TEST_F(PutRuns, OtherKindsAreLeftWhole) {
    ASSERT_EQ(start(30, 4), 0);
    FixedText st(8, "NEW");
    OPEN73(1, dir_.path().string() + "/", "R1", ".KIN", st);
    int in = 0, out = 1, ierr = 0;
    SRES73(in, "DEFAULT", out, "KULMEX", 0, ierr);
    const std::array<int, 3> two{4, 4, 0};
    ASSERT_GE(PTAB73("RVNODDIS", two, 2), 0);
    const std::array<int, 3> one{10, 0, 0};
    ASSERT_GE(PTAB73("GCOORD", std::span<const int>(one.data(), 1), 20), 0);
    const std::vector<float> w = record(1, 5);
    const std::vector<std::uint32_t> at{0, 5};
    const std::size_t lines = printed().size();
    EXPECT_EQ(put_record_run("RVNODDIS", w, at, kRoom).put, 0);  // two reference values
    EXPECT_EQ(put_record_run("        ", w, at, kRoom).put, 0);  // blank name: PRES73_R reports it
    EXPECT_EQ(put_record_run("NOSUCHGR", w, at, kRoom).put, 0);  // no table
    EXPECT_EQ(put_record_run("GCOORD", w, std::vector<std::uint32_t>{0}, kRoom).put, 0);  // no record
    EXPECT_EQ(printed().size(), lines);
    // The first put after the table was made writes its header: PRES73_R's.
    EXPECT_EQ(put_record_run("GCOORD", w, at, kRoom).put, 0);
    const auto put = [](const std::vector<float>& r) {
        int room = kRoom, e = 0;
        PRES73_R("GCOORD", static_cast<int>(r.size()), r, room, e);
        return e;
    };
    ASSERT_EQ(put(w), 0);
    const std::vector<float> w2 = record(2, 5), w3 = record(3, 5);
    int in2 = 0, out2 = 1;
    SRES73(in2, "DEFAULT", out2, "KULMEX", 1, ierr);  // the print switch on: PRES73_R may trace
    EXPECT_EQ(put_record_run("GCOORD", w2, at, kRoom).put, 0);
    int in3 = 0, out3 = 1;
    SRES73(in3, "DEFAULT", out3, "KULMEX", 0, ierr);
    ASSERT_EQ(put(w2), 0);
    EXPECT_EQ(put_record_run("GCOORD", w3, at, kRoom).put, 1);
    EXPECT_EQ(CLOS73(1), 0);
}

}  // namespace
}  // namespace brx::rdtest
