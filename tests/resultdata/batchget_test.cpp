// Runs of records got at once against the same records got one by one with
// GRES73: word for word the same, the records GRES73 answers otherwise left
// to it, and every put and delete before a run seen by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/batchget.h"
#include "resultdata/records.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

class RecordRuns : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        open_new_kin();
    }
    int put(std::string_view name, std::vector<float> v) {
        int m = static_cast<int>(v.size()), e = 0;
        PRES73(name, static_cast<int>(v.size()), v, m, e);
        return e;
    }
    // A record of REF with N words (word 2 the reference value), its other
    // words fractions that show any word out of place.
    static std::vector<float> record(int ref, int n) {
        std::vector<float> v(static_cast<std::size_t>(n));
        v[0] = static_cast<float>(n);
        if (n > 1) v[1] = static_cast<float>(ref);
        for (int k = 2; k < n; ++k)
            v[static_cast<std::size_t>(k)] = static_cast<float>(ref) + 0.001f * static_cast<float>(k);
        return v;
    }
    struct Single {
        int st = 0, nw = 0;
        std::vector<float> w;
    };
    static Single single(std::string_view name, int ref, int maxnw) {
        Single s;
        s.w.assign(static_cast<std::size_t>(maxnw), 0.0f);
        const std::array<int, 1> r{ref};
        GRES73(name, s.nw, r, 1, s.w, maxnw, s.st);
        return s;
    }
    // Every record of the run is GRES73's record with status 0; the
    // records not got are those GRES73 answers otherwise. Returns the
    // references of the records not got.
    std::vector<int> check_run(std::string_view name, int first, int count, int maxnw) {
        RecordRun run;
        const std::size_t lines = printed().size();
        get_record_run(name, first, count, maxnw, run);
        EXPECT_EQ(printed().size(), lines) << "the run printed";
        EXPECT_EQ(dhs_error(), 0);
        std::vector<int> left;
        for (int ref = first; ref < first + count; ++ref) {
            EXPECT_TRUE(run.holds(ref));
            const Single s = single(name, ref, maxnw);
            if (!run.was_got(ref)) {
                left.push_back(ref);
                continue;
            }
            EXPECT_EQ(s.st, 0) << name << " " << ref;
            const std::span<const float> r = run.record(ref);
            EXPECT_EQ(static_cast<int>(r.size()), s.nw) << name << " " << ref;
            if (static_cast<int>(r.size()) != s.nw) continue;
            for (int k = 0; k < s.nw; ++k)
                EXPECT_EQ(r[static_cast<std::size_t>(k)], s.w[static_cast<std::size_t>(k)])
                    << name << " " << ref << " word " << k;
        }
        EXPECT_FALSE(run.holds(first + count));
        EXPECT_FALSE(run.holds(first - 1));
        return left;
    }
    Word address_of(std::string_view name, int ref) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73(name, ind, nref, irec, ierr);
        Word a = 0;
        EXPECT_EQ(read_table_slot(header_at(ind), ref, a), 0);
        return a;
    }
    void overwrite(std::string_view name, int ref, int word, float v) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73(name, ind, nref, irec, ierr);
        Word ip = address_of(name, ref) + word - 1;
        const std::array<float, 1> a{v};
        MAWS02(header_at(ind).IFTAB, ip, 1, a);
        ASSERT_EQ(dhs_error(), 0);
    }
};

// Records of many lengths (many lie across two sectors, some across
// several), gaps, a deleted record, a record longer than the room, records
// with a wrong count or reference value, and references outside the table.
TEST_F(RecordRuns, SameAsSingleGets) {
    const std::array<int, 3> itab{1000, 0, 0};
    ASSERT_GE(PTAB73("GCOORD", itab, 21), 0);
    std::vector<int> expected_left;
    for (int ref = 1; ref <= 700; ++ref) {
        if (ref % 7 == 0) continue;
        const int n = ref == 300 ? 900 : 2 + (ref * 37) % 120;
        ASSERT_EQ(put("GCOORD", record(ref, n)), 0);
    }
    // Put between other data groups' records, as a model is put.
    ASSERT_EQ(put("GCOORD", record(701, 5)), 0);
    int nw = 0, ierr = 0;
    const std::array<int, 1> r50{50};
    DREC73("GCOORD", nw, r50, 1, ierr);
    ASSERT_GE(ierr, 0);
    overwrite("GCOORD", 60, 1, 0.0f);   // count 0: destroyed
    overwrite("GCOORD", 61, 2, 62.0f);  // another reference value: destroyed
    overwrite("GCOORD", 62, 1, 3.5f);   // a count that is no whole number: rounded, as GRES73 does
    for (int ref = 1; ref <= 700; ++ref)
        if (ref % 7 == 0 || ref == 50 || ref == 60 || ref == 61) expected_left.push_back(ref);
    std::vector<int> left;
    for (int first = -3; first <= 702; first += kRecordRunMost) {
        const auto l = check_run("GCOORD", first, kRecordRunMost, 1025);
        left.insert(left.end(), l.begin(), l.end());
    }
    // The references outside the table too.
    std::vector<int> inside;
    for (int ref : left)
        if (ref >= 1 && ref <= 701) inside.push_back(ref);
    EXPECT_EQ(inside, expected_left);
    // A room shorter than some records: those are left (GRES73 cuts them).
    const auto cut = check_run("GCOORD", 1, 100, 40);
    EXPECT_GT(cut.size(), expected_left.size() / 7 + 20);
    // Runs of one record and runs starting anywhere.
    for (int first : {1, 2, 299, 300, 301, 511, 512, 513, 700})
        for (int count : {1, 2, 13}) check_run("GCOORD", first, count, 1025);
}

// Records of a run far apart (long records of another data group between
// them) and records longer than a sector: read one by one, the same.
TEST_F(RecordRuns, FarApartAndLongRecords) {
    const std::array<int, 3> itab{40, 0, 0};
    ASSERT_GE(PTAB73("GNODE", itab, 21), 0);
    ASSERT_GE(PTAB73("GCOORD", itab, 21), 0);
    for (int ref = 1; ref <= 30; ++ref) {
        ASSERT_EQ(put("GNODE", record(ref, 3 + ref % 5)), 0);
        ASSERT_EQ(put("GCOORD", record(ref, 3000 + ref)), 0);
    }
    EXPECT_TRUE(check_run("GNODE", 1, 30, 1025).empty());
    EXPECT_TRUE(check_run("GCOORD", 1, 30, 4000).empty());
    EXPECT_EQ(check_run("GCOORD", 5, 3, 3006), (std::vector<int>{7}));
}

// A put or a delete between two runs is seen by the second.
TEST_F(RecordRuns, SeeEveryChangeBefore) {
    const std::array<int, 3> itab{20, 0, 0};
    ASSERT_GE(PTAB73("GNODE", itab, 21), 0);
    for (int ref = 1; ref <= 10; ++ref) ASSERT_EQ(put("GNODE", record(ref, 5)), 0);
    RecordRun run;
    get_record_run("GNODE", 1, 12, 1025, run);
    EXPECT_TRUE(run.was_got(10));
    EXPECT_FALSE(run.was_got(11));
    ASSERT_EQ(put("GNODE", record(11, 6)), 0);
    std::vector<float> longer = record(3, 40);
    longer[2] = 99.0f;
    ASSERT_GE(put("GNODE", longer), 0);  // record 3 put again, longer
    int nw = 0, ierr = 0;
    const std::array<int, 1> r5{5};
    DREC73("GNODE", nw, r5, 1, ierr);
    ASSERT_GE(ierr, 0);
    get_record_run("GNODE", 1, 12, 1025, run);
    EXPECT_TRUE(run.was_got(11));
    EXPECT_EQ(run.record(11).size(), 6u);
    EXPECT_FALSE(run.was_got(5));
    // Record 3 as GRES73 has it now.
    EXPECT_EQ(check_run("GNODE", 1, 12, 1025), (std::vector<int>{5, 12}));
    ASSERT_TRUE(run.was_got(3));
    std::vector<float> v(64);
    int n3 = 0, e3 = 0;
    const std::array<int, 1> r3{3};
    GRES73("GNODE", n3, r3, 1, v, 64, e3);
    EXPECT_EQ(run.record(3).size(), static_cast<std::size_t>(n3));
    EXPECT_EQ(run.record(3)[2], v[2]);
    // The table deleted, then made again with other records.
    ASSERT_GE(DTAB73("GNODE"), 0);
    get_record_run("GNODE", 1, 12, 1025, run);
    EXPECT_FALSE(run.was_got(1));
    ASSERT_GE(PTAB73("GNODE", itab, 21), 0);
    std::vector<float> other = record(1, 7);
    other[3] = -4.0f;
    ASSERT_EQ(put("GNODE", other), 0);
    get_record_run("GNODE", 1, 12, 1025, run);
    ASSERT_TRUE(run.was_got(1));
    EXPECT_EQ(run.record(1).size(), 7u);
    EXPECT_EQ(run.record(1)[3], -4.0f);
    EXPECT_FALSE(run.was_got(2));
}

// The walk goes on after the run's last record, as after GRES73 of it.
TEST_F(RecordRuns, WalkGoesOnAfterTheRun) {
    const std::array<int, 3> itab{20, 0, 0};
    ASSERT_GE(PTAB73("GNODE", itab, 21), 0);
    for (int ref = 1; ref <= 10; ++ref) ASSERT_EQ(put("GNODE", record(ref, 5)), 0);
    RecordRun run;
    get_record_run("GNODE", 2, 4, 1025, run);
    ASSERT_TRUE(run.was_got(5));
    std::vector<float> v(8);
    FixedText name(8, "GNODE");
    int nw = 0, maxnw = 8, ierr = 0;
    GREC73(name, nw, v, maxnw, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v[1], 6.0f);
}

// Data groups the run does not read are left to GRES73 whole: chains of
// record type 5, double precision, two reference values, an unknown or
// missing table, a closed file, traces on.
TEST_F(RecordRuns, OtherKindsAreLeftToSingleGets) {
    const std::array<int, 3> one{10, 0, 0}, two{3, 10, 0};
    ASSERT_GE(PTAB73("BNLOAD", std::array<int, 3>{2, 5, 0}, 52), 0);
    ASSERT_EQ(put("BNLOAD", {7, 1, 0, 0, 0, 4, 1}), 0);
    ASSERT_GE(PTAB73("GCOORD", one, 221), 0);
    ASSERT_EQ(put("GCOORD", record(1, 5)), 0);
    ASSERT_GE(PTAB73("BSELL", two, 22), 0);
    ASSERT_EQ(put("BSELL", {5, 1, 1, 0, 0}), 0);
    ASSERT_GE(PTAB73("GNODE", one, 21), 0);
    ASSERT_EQ(put("GNODE", record(1, 5)), 0);
    EXPECT_EQ(single("GCOORD", 1, 8).st, 0);
    RecordRun run;
    for (const char* name : {"BNLOAD", "GCOORD", "BSELL", "GELTH", "NOSUCH"}) {
        get_record_run(name, 1, 3, 1025, run);
        EXPECT_TRUE(run.holds(1));
        EXPECT_FALSE(run.was_got(1)) << name;
        EXPECT_TRUE(run.record(1).empty());
    }
    get_record_run("GNODE", 1, 3, 1025, run);
    EXPECT_TRUE(run.was_got(1));
    // A trace of the data files: the transfers it prints are GRES73's own.
    DhsSwitches sw = dhs_switches();
    sw.md = 1;
    set_dhs_switches(sw);
    get_record_run("GNODE", 1, 3, 1025, run);
    EXPECT_FALSE(run.was_got(1));
    sw.md = 0;
    set_dhs_switches(sw);
    ASSERT_GE(PSEL73(1), 0);
    ASSERT_EQ(CLOS73(1), 0);
    get_record_run("GNODE", 1, 3, 1025, run);
    EXPECT_FALSE(run.was_got(1));
}

// ---- Walk runs against the walk of GREC73 ---------------------------------

// One walk of a data group as the copier takes it: record after record,
// each with its status and the lines printed while it was got.
struct Walked {
    std::vector<std::string> steps;
    std::vector<std::string> lines;
    Word position = -1;  // the walk position after the walk
};

class WalkRuns : public RecordRuns {
protected:
    PointerTableHeader& header(std::string_view name) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73(name, ind, nref, irec, ierr);
        return header_at(ind);
    }
    static std::string step(int st, std::span<const float> w) {
        std::string t = std::to_string(st) + ":";
        for (float x : w) t += " " + std::to_string(x);
        return t;
    }
    // GREC73 once: false at the end of the group or after a failure.
    bool single_step(std::string_view name, int maxnw, Walked& w) {
        std::vector<float> v(static_cast<std::size_t>(maxnw));
        FixedText n(8, name);
        int nw = 0, room = maxnw, st = 0;
        GREC73_R(n, nw, v, room, st);
        w.steps.push_back(step(st, std::span<const float>(v).first(static_cast<std::size_t>(std::clamp(nw, 0, room)))));
        return st >= 0 && st != rc::kEndOfDataGroup;
    }
    // The walk from its start with GREC73 alone, or in runs with GREC73
    // where a run stops.
    Walked walk(std::string_view name, int maxnw, bool runs) {
        Walked w;
        header(name).IDSEQ = 0;
        const std::size_t before = printed().size();
        WalkRun run;
        for (int guard = 0; guard < 100000; ++guard) {
            if (runs) {
                get_walk_run(name, maxnw, run);
                EXPECT_TRUE(run.plain) << name;
                for (std::size_t k = 0; k < run.records(); ++k) {
                    set_walk_position(run, run.slot[k]);
                    w.steps.push_back(step(0, run.record(k)));
                }
                set_walk_position(run, run.end);
                if (!run.stop) continue;
            }
            if (!single_step(name, maxnw, w)) break;
        }
        const std::vector<std::string> all = printed();
        w.lines.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        w.position = header(name).IDSEQ;
        (void)take_dhs_error();  // a failed transfer ends the walk; the next starts clean
        return w;
    }
    void same_walks(std::string_view name, int maxnw, const std::string& what) {
        const Walked single = walk(name, maxnw, false);
        const Walked runs = walk(name, maxnw, true);
        EXPECT_EQ(runs.steps, single.steps) << what;
        EXPECT_EQ(runs.lines, single.lines) << what;
        EXPECT_EQ(runs.position, single.position) << what;
    }
};

// Gaps, a deleted record, records longer than the room, one whose own
// reference value differs from its slot, a count that is no whole number,
// more than one run of table slots: the walk in runs hands out what GREC73
// hands out, with the same statuses, lines and walk position.
TEST_F(WalkRuns, SameAsTheWalkOfGrec73) {
    const std::array<int, 3> itab{1500, 0, 0};
    ASSERT_GE(PTAB73("GCOORD", itab, 21), 0);
    for (int ref = 1; ref <= 1400; ++ref) {
        if (ref % 11 == 0 || (ref > 700 && ref < 760)) continue;
        ASSERT_EQ(put("GCOORD", record(ref, ref % 100 == 3 ? 1500 : 2 + (ref * 37) % 50)), 0);
    }
    int nw = 0, ierr = 0;
    DREC73("GCOORD", nw, std::array<int, 1>{50}, 1, ierr);
    ASSERT_GE(ierr, 0);
    overwrite("GCOORD", 61, 2, 62.0f);
    overwrite("GCOORD", 62, 1, 3.5f);
    same_walks("GCOORD", 1025, "room 1025");
    same_walks("GCOORD", 40, "room 40");
}

// A record destroyed, one whose pointer lies past the words written, and
// a table read that fails: the walk in runs stops before each, and GREC73
// fails on it with the same lines (the data store's report of the failed
// transfer once) and status as a walk of GREC73 alone.
TEST_F(WalkRuns, FailuresComeAsFromGrec73) {
    const std::array<int, 3> itab{1200, 0, 0};
    ASSERT_GE(PTAB73("GCOORD", itab, 21), 0);
    for (int ref = 1; ref <= 1100; ++ref) ASSERT_EQ(put("GCOORD", record(ref, 6)), 0);
    overwrite("GCOORD", 600, 1, 0.0f);
    same_walks("GCOORD", 1025, "destroyed");
    overwrite("GCOORD", 600, 1, 6.0f);
    same_walks("GCOORD", 1025, "repaired");
    PointerTableHeader& h = header("GCOORD");
    Word a = 0;
    ASSERT_EQ(read_table_slot(h, 300, a), 0);
    ASSERT_EQ(write_table_slot(h, 300, Word{1} << 40), 0);
    {
        const Walked w = walk("GCOORD", 1025, false);
        EXPECT_TRUE(printed_has("Error reading addressable results file.")) << "a failure to compare";
        EXPECT_EQ(w.steps.size(), 300u);
    }
    same_walks("GCOORD", 1025, "pointer past the words written");
    ASSERT_EQ(write_table_slot(h, 300, a), 0);
    h.IPTAB += Word{1} << 40;
    {
        const Walked w = walk("GCOORD", 1025, false);
        EXPECT_TRUE(printed_has("Error reading pointer table.")) << "a failure to compare";
        EXPECT_EQ(w.steps.size(), 1u);
    }
    same_walks("GCOORD", 1025, "table past the words written");
}

}  // namespace
}  // namespace brx::rdtest
