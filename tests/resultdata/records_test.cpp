// Records got and put by name: a formatted file read into a .KIN, walked
// back out and written again; reading by reference; texts; bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "datastore/datastore.h"
#include "resultdata/internal/seqrecords.h"
#include "resultdata/records.h"
#include "tests/resultdata/rd_fixture.h"
#include "tests/resultdata/seq_support.h"

namespace brx::rdtest {
namespace {

constexpr int kIn = 41;
constexpr int kOut = 42;

std::vector<float> packed(std::vector<float> head, std::initializer_list<std::string_view> lines) {
    for (std::string_view l : lines) seqtest::packed_words(l, head);
    head[0] = static_cast<float>(head.size());
    return head;
}

// The model: data groups in walk order, records in reference order.
struct Rec {
    std::string name;
    std::vector<float> v;
};
std::vector<Rec> model() {
    std::vector<Rec> m;
    m.push_back({"DATE", packed({0, 1, 0, 2, 72}, {std::string(72, 'd'), "        run of the test"})});
    m.push_back({"IDENT", {5, 1, 1, 3, 0}});
    for (int n = 1; n <= 4; ++n)
        m.push_back({"GNODE", {5, static_cast<float>(10 + n), static_cast<float>(n), 6, 123456}});
    for (int n = 1; n <= 4; ++n) {
        const float x = static_cast<float>(n);
        m.push_back({"GCOORD", {5, x, 0.5f * x, -1.0f / 3 * x, 1e-20f * x}});
    }
    m.push_back({"GELMNT1", {9, 1, 1, 15, 1, 1, 2, 3, 4}});
    m.push_back({"GELMNT1", {9, 2, 2, 15, 1, 2, 3, 4, 1}});
    m.push_back({"TDNODE", packed({0, 2, 105, 112}, {"NODES", "a text line."})});
    // Type 5 with two references (words 2 and 6): a chain of two on (1, 3).
    m.push_back({"BNDISPL", {9, 1, 0, 0, 0, 2, 1, 0.25f, 0}});
    m.push_back({"BNDISPL", {9, 1, 0, 0, 0, 3, 1, 0.5f, 0}});
    m.push_back({"BNDISPL", {9, 1, 0, 0, 0, 3, 1, 0.75f, 0}});
    m.push_back({"BNDISPL", {9, 2, 0, 0, 0, 2, 1, 1.5f, 0}});
    std::vector<float> big(1100);
    big[0] = 1100;
    big[1] = 1;
    for (std::size_t j = 2; j < big.size(); ++j) big[j] = static_cast<float>(j) * 0.25f;
    m.push_back({"AMATRIX", big});
    return m;
}

class Records : public RdTest {
protected:
    std::string prefix;
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        prefix = dir_.path().string() + "/";
        FixedText st(8, "NEW");
        OPEN73(1, prefix, "R1", ".KIN", st);
        ASSERT_EQ(st.trimmed(), "EMPTY");
    }
    void open_unit(int u, const std::string& path, bool write, bool formatted = true) {
        recio::OpenSpec s;
        s.file = path;
        s.form = formatted ? recio::Form::Formatted : recio::Form::Unformatted;
        s.status = write ? recio::OpenStatus::Replace : recio::OpenStatus::Old;
        s.action = write ? recio::Action::ReadWrite : recio::Action::Read;
        ASSERT_EQ(recio::open(u, s), 0);
    }
    void select(int in, std::string_view kin, int out, std::string_view kout) {
        int ierr = 0;
        SRES73(in, kin, out, kout, 0, ierr);
        ASSERT_GE(ierr, 0);
    }
    // Every record of the model onto the current output (long ones in pieces).
    void write_model() {
        for (const Rec& r : model()) {
            std::vector<float> v = r.v;
            int maxnw = 1028, ierr = 0;
            const int nw = static_cast<int>(v.size());
            PRES73(r.name, nw, v, maxnw, ierr);
            // A long record goes on in pieces, as the record copier writes it.
            for (int done = maxnw; ierr == 7304;) {
                std::vector<float> rest(v.begin() + done, v.end());
                rest.resize(std::max<std::size_t>(rest.size(), 1028));
                const std::array<int, 1> iref{1};
                int m = 1028;
                PREM73(r.name, nw - done, iref, 1, done + 1, rest, m, ierr);
                done += m;
            }
            ASSERT_EQ(ierr, 0) << r.name;
        }
        const std::vector<float> iend{0, 0, 0, 0};
        int m = 4, ierr = 0;
        PRES73("IEND", 4, iend, m, ierr);
        ASSERT_EQ(ierr, 0);
    }
    // Read the current sequential input into the current output.
    int copy_in() {
        std::vector<float> v(2048);
        FixedText name(8);
        for (int k = 0; k < 1000; ++k) {
            int nw = 0, maxnw = 2048, ierr = 0;
            GREC73(name, nw, v, maxnw, ierr);
            if (ierr == 7301 || ierr == 7302 || ierr < 0) return ierr;
            EXPECT_TRUE(ierr == 0 || ierr == 7309 || ierr == 7331) << ierr;
            int m = 2048, e = 0;
            PRES73(name.view(), nw, v, m, e);
            EXPECT_EQ(e, 0) << name.view();
        }
        return 0;
    }
    // Walk the data groups of the model out of the .KIN into the output.
    void walk_out() {
        std::vector<std::string> names;
        for (const Rec& r : model())
            if (names.empty() || names.back() != r.name) names.push_back(r.name);
        std::vector<float> v(2048);
        for (const std::string& n : names) {
            EXPECT_EQ(SFIR73(n, 0), 0) << n;
            FixedText name(8, n);
            for (int k = 0; k < 100; ++k) {
                int nw = 0, maxnw = 2048, ierr = 0;
                GREC73(name, nw, v, maxnw, ierr);
                if (ierr == 7303) break;
                ASSERT_TRUE(ierr == 0 || ierr == 7351 || ierr == 7352) << n << " " << ierr;
                int m = 2048, e = 0;
                PRES73(n, nw, v, m, e);
                ASSERT_EQ(e, 0) << n;
            }
        }
        const std::vector<float> iend{0, 0, 0, 0};
        int m = 4, ierr = 0;
        PRES73("IEND", 4, iend, m, ierr);
    }
};

TEST_F(Records, KifIntoKinAndBackIsByteIdentical) {
    const std::string kif1 = prefix + "a.kif", kif2 = prefix + "b.kif";
    open_unit(kOut, kif1, true);
    select(1, "KULMEX", kOut, "FORMATTED");
    write_model();
    ASSERT_EQ(recio::close(kOut), 0);

    open_unit(kIn, kif1, false);
    select(kIn, "FORMATTED", 1, "KULMEX");
    EXPECT_EQ(copy_in(), 7301);
    select(1, "KULMEX", 1, "KULMEX");  // completes the tables

    // Reading by reference: the chain on (1, 3) and a node.
    std::vector<float> v(64);
    int nw = 0, ierr = 0;
    const std::array<int, 2> r13{1, 3};
    GRES73("BNDISPL", nw, r13, 2, v, 64, ierr);
    EXPECT_EQ(ierr, 7351);
    EXPECT_EQ(v[7], 0.5f);
    const std::array<int, 1> n3{3};
    GRES73("GNODE", nw, n3, 1, v, 64, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v[1], 13.0f);
    const std::array<int, 1> n9{9};
    GRES73("GNODE", nw, n9, 1, v, 64, ierr);
    EXPECT_EQ(ierr, 7305);
    int nrec = 0, nref = 0;
    std::array<int, 3> hi{};
    GNRC73("BNDISPL", nrec, hi, nref, ierr);
    EXPECT_EQ(nrec, 4);
    EXPECT_EQ(nref, 2);
    EXPECT_EQ(hi[0], 2);
    EXPECT_EQ(hi[1], 3);

    // Texts by reference.
    FixedText tname(16);
    std::array<FixedText, 3> lines{FixedText(72), FixedText(72), FixedText(72)};
    int nname = 0, nlin = 0;
    const std::array<int, 1> two{2};
    GTXT73("TDNODE", two, 1, tname, nname, 3, lines, nlin, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nname, 1);
    EXPECT_EQ(tname.trimmed(), "NODES");
    EXPECT_EQ(nlin, 1);
    EXPECT_EQ(lines[0].trimmed(), "a text line.");
    const std::array<int, 1> one{1};
    GTXT73("DATE", one, 1, tname, nname, 3, lines, nlin, ierr);
    EXPECT_EQ(nlin, 2);
    EXPECT_EQ(lines[1].trimmed(), "        run of the test");
    GTXT73("GNODE", one, 1, tname, nname, 3, lines, nlin, ierr);
    EXPECT_EQ(ierr, -7301);

    open_unit(kOut, kif2, true);
    select(1, "KULMEX", kOut, "FORMATTED");
    walk_out();
    ASSERT_EQ(recio::close(kOut), 0);
    EXPECT_EQ(test::read_file(kif2), test::read_file(kif1));
}

TEST_F(Records, WalkOrdersAndRestart) {
    select(1, "KULMEX", 1, "KULMEX");
    const std::array<int, 3> itab{2, 3, 0};
    ASSERT_GE(PTAB73("BNLOAD", itab, 52), 0);
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 3; ++b) {
            const std::vector<float> v{6, static_cast<float>(a), 0, 0, 0, static_cast<float>(b)};
            int m = 6, e = 0;
            PRES73("BNLOAD", 6, v, m, e);
            ASSERT_EQ(e, 0);
        }
    auto walk = [&](int mode) {
        EXPECT_EQ(SFIR73("BNLOAD", mode), 0);
        std::vector<std::pair<int, int>> got;
        std::vector<float> v(16);
        FixedText name(8, "BNLOAD");
        for (int k = 0; k < 10; ++k) {
            int nw = 0, maxnw = 16, ierr = 0;
            GREC73(name, nw, v, maxnw, ierr);
            if (ierr == 7303) break;
            got.emplace_back(static_cast<int>(v[1]), static_cast<int>(v[5]));
        }
        return got;
    };
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(walk(2), (P{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(walk(1), (P{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
    // After the end the next walk starts again at the first record.
    EXPECT_EQ(walk(0).size(), 6u);
    // The same reference again: 7307 for other types, a chain for type 5.
    const std::vector<float> g{5, 1, 1, 6, 0};
    int m = 5, e = 0;
    PRES73("GNODE", 5, g, m, e);
    EXPECT_EQ(e, 0);
    PRES73("GNODE", 5, g, m, e);
    EXPECT_EQ(e, 7307);  // also while the table is temporary: the first record stays
    const std::vector<float> zero{5, 1, 0, 6, 0};
    PRES73("GNODE", 5, zero, m, e);
    EXPECT_EQ(e, -7336);
}

TEST_F(Records, TruncatedInputLeavesStoredRecordsIntact) {
    const std::string kif = prefix + "t.kif";
    test::write_file(kif, "GNODE     1.10000000E+01  1.00000000E+00  6.00000000E+00  0.00000000E+00\n"
                          "AMATRIX   1.00000000E+01  1.00000000E+00  2.00000000E+00  3.00000000E+00\n"
                          "          4.00000000E+00\n");
    open_unit(kIn, kif, false);
    select(kIn, "FORMATTED", 1, "KULMEX");
    EXPECT_EQ(copy_in(), -7326);
    EXPECT_TRUE(printed_has("     Error reading formatted results file."));
    select(1, "KULMEX", 1, "KULMEX");
    std::vector<float> v(16);
    int nw = 0, ierr = 0;
    const std::array<int, 1> r{1};
    GRES73("GNODE", nw, r, 1, v, 16, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nw, 5);
    // Nothing of the cut record was stored.
    int nrec = 0, nref = 0;
    std::array<int, 3> hi{};
    GNRC73("AMATRIX", nrec, hi, nref, ierr);
    EXPECT_EQ(nrec, 0);
}

TEST_F(Records, TextWriterAndKinds) {
    select(1, "KULMEX", 1, "KULMEX");
    // A name of 4 characters in a field of 8: name length 8, 7 words.
    const std::array<int, 1> r{5};
    EXPECT_EQ(PTXT73("TDNODE", r, 1, "ABCD    ", 1, {}, 0), 0);
    std::vector<float> v(16);
    int nw = 0, ierr = 0;
    GRES73("TDNODE", nw, r, 1, v, 16, ierr);
    EXPECT_EQ(nw, 7);
    EXPECT_EQ(v[2], 108.0f);
    EXPECT_EQ(v[3], 0.0f);
    // Too many lines for the 1024 words of a text record: refused.
    std::vector<FixedText> many(60, FixedText(72, "x"));
    EXPECT_EQ(PTXT73("TEXT", r, 1, "", 0, many, 60), -7304);
    // A reference value a 4-byte real cannot hold exactly.
    const std::array<int, 1> huge{16777217};
    EXPECT_EQ(PTXT73("TDNODE", huge, 1, "ABCD", 1, {}, 0), -7335);
    // A data group of another type.
    EXPECT_EQ(PTXT73("GNODE", r, 1, "", 0, {}, 0), -7301);
    // No output file: impossible file type.
    int in = 1, out = 0;
    SRES73(in, "KULMEX", out, " ", 0, ierr);
    std::vector<float> g{5, 1, 1, 6, 0};
    int m = 5;
    PRES73("GNODE", 5, g, m, ierr);
    EXPECT_EQ(ierr, -7308);
    EXPECT_TRUE(printed_has("     Impossible file type."));
}


class DirectRecords : public Records {
protected:
    void SetUp() override {
        Records::SetUp();
        select(1, "KULMEX", 1, "KULMEX");
    }
    int put(std::string_view name, std::vector<float> v) {
        int m = static_cast<int>(v.size()), e = 0;
        PRES73(name, static_cast<int>(v.size()), v, m, e);
        return e;
    }
};

TEST_F(DirectRecords, ReadByReference) {
    const std::array<int, 3> itab{3, 10, 0};
    ASSERT_GE(PTAB73("BSELL", itab, 22), 0);  // type 2, two references
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 10; ++b)
            ASSERT_EQ(put("BSELL", {5, static_cast<float>(a), static_cast<float>(b), static_cast<float>(100 * a + b), 0}), 0);
    std::vector<float> v(8);
    int nw = 0, ierr = 0;
    const std::array<int, 2> r27{2, 7};
    GRES73("BSELL", nw, r27, 2, v, 8, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v[3], 207.0f);
    // The walk goes on after the record read by reference.
    FixedText name(8, "BSELL");
    int maxnw = 8;
    GREC73(name, nw, v, maxnw, ierr);
    EXPECT_EQ(v[3], 208.0f);
    const std::array<int, 2> r41{4, 1};
    GRES73("BSELL", nw, r41, 2, v, 8, ierr);
    EXPECT_EQ(ierr, 7305);
    // One reference value given for two: reported, and looked up with both.
    const std::array<int, 2> r31{3, 1};
    GRES73("BSELL", nw, r31, 1, v, 8, ierr);
    EXPECT_TRUE(printed_has("     Wrong number of Reference values."));
    EXPECT_EQ(v[3], 301.0f);
    // A record cut to MAXNW says so.
    GRES73("BSELL", nw, r27, 2, v, 3, ierr);
    EXPECT_EQ(ierr, 7304);
    EXPECT_EQ(nw, 3);
}

TEST_F(DirectRecords, ChainsOfRecordType5) {
    const std::array<int, 3> itab{2, 5, 0};
    ASSERT_GE(PTAB73("BNLOAD", itab, 52), 0);
    for (float x : {1.0f, 2.0f, 3.0f}) ASSERT_EQ(put("BNLOAD", {7, 1, 0, 0, 0, 4, x}), 0);
    ASSERT_EQ(put("BNLOAD", {7, 2, 0, 0, 0, 1, 9}), 0);
    ASSERT_EQ(SFIR73("BNLOAD", 0), 0);
    std::vector<int> statuses;
    std::vector<float> seen;
    std::vector<float> v(16);
    FixedText name(8, "BNLOAD");
    for (int k = 0; k < 10; ++k) {
        int nw = 0, maxnw = 16, ierr = 0;
        GREC73(name, nw, v, maxnw, ierr);
        if (ierr == 7303) break;
        statuses.push_back(ierr);
        seen.push_back(v[6]);
    }
    EXPECT_EQ(statuses, (std::vector<int>{7351, 7351, 7352, 7352}));
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 9}));
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> hi{};
    GNRC73("BNLOAD", nrec, hi, nref, ierr);
    EXPECT_EQ(nrec, 4);
    // A type 5 record cannot be lengthened.
    std::vector<float> more(8, 1.0f);
    const std::array<int, 2> r{1, 4};
    int m = 8;
    PREM73("BNLOAD", 3000, r, 2, 1, more, m, ierr);
    EXPECT_EQ(ierr, -7353);
}

TEST_F(DirectRecords, PiecesOfARecord) {
    // A record of 2000 words written as 1024 and the rest from word 1025.
    std::vector<float> v(2000);
    v[0] = 2000;
    v[1] = 1;
    for (std::size_t j = 2; j < v.size(); ++j) v[j] = static_cast<float>(j);
    int maxnw = 1024, ierr = 0;
    PRES73("AMATRIX", 2000, v, maxnw, ierr);
    EXPECT_EQ(ierr, 7304);
    EXPECT_EQ(maxnw, 1024);
    std::vector<float> rest(v.begin() + 1024, v.end());
    const std::array<int, 1> r{1};
    int m = 1024;
    PREM73("AMATRIX", 2000, r, 1, 1025, rest, m, ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<float> back(2000);
    int nw = 0;
    GRES73("AMATRIX", nw, r, 1, back, 2000, ierr);
    EXPECT_EQ(nw, 2000);
    EXPECT_EQ(back, v);
    // Lengthened: the old words stay, the new ones follow.
    std::vector<float> tail{7, 8};
    m = 2;
    PREM73("AMATRIX", 2002, r, 1, 2001, tail, m, ierr);
    EXPECT_EQ(ierr, 0);
    back.resize(2002);
    GRES73("AMATRIX", nw, r, 1, back, 2002, ierr);
    EXPECT_EQ(nw, 2002);
    EXPECT_EQ(back[1999], v[1999]);
    EXPECT_EQ(back[2001], 8.0f);
    // Beyond the record: 7332.
    PREM73("AMATRIX", 10, r, 1, 3000, tail, m, ierr);
    EXPECT_EQ(ierr, 7332);
}

// A record lengthened piece by piece to far more words than one move of it
// takes at a time keeps every word bit for bit, packed words that read as
// denormal numbers and a negative zero included. (A word that reads as a
// NaN is no number: the put path refuses it.)
TEST_F(DirectRecords, RecordGrownInManyPiecesKeepsEveryBit) {
    constexpr int kWords = 40000;
    constexpr int kPiece = 1024;
    std::vector<float> v(kWords);
    for (int j = 0; j < kWords; ++j) v[static_cast<std::size_t>(j)] = static_cast<float>(j % 7919) + 0.25f;
    v[1] = 1;  // the reference value
    const auto bits = [](std::uint32_t u) {
        float f = 0;
        std::memcpy(&f, &u, sizeof f);
        return f;
    };
    v[5] = bits(0x00000001u);  // a packed small integer's bits
    v[20000] = bits(0x807fffffu);
    v[33333] = -0.0f;
    v[0] = kPiece;
    int maxnw = kPiece, ierr = 0;
    PRES73("AMATRIX", kPiece, std::span<const float>(v.data(), kPiece), maxnw, ierr);
    ASSERT_EQ(ierr, 0);
    const std::array<int, 1> r{1};
    for (int at = kPiece + 1; at <= kWords; at += kPiece) {
        const int n = std::min(kPiece, kWords - at + 1);
        int m = n;
        PREM73("AMATRIX", at + n - 1, r, 1, at, std::span<const float>(v.data() + at - 1, static_cast<std::size_t>(n)), m,
               ierr);
        ASSERT_EQ(ierr, 0) << at;
    }
    std::vector<float> back(kWords);
    int nw = 0;
    GRES73("AMATRIX", nw, r, 1, back, kWords, ierr);
    ASSERT_EQ(nw, kWords);
    v[0] = static_cast<float>(kWords);  // the length word the last piece made
    EXPECT_EQ(std::memcmp(back.data(), v.data(), sizeof(float) * kWords), 0);
    EXPECT_EQ(std::memcmp(&back[5], &v[5], sizeof(float)), 0);
    EXPECT_TRUE(std::signbit(back[33333]));
}

TEST_F(DirectRecords, SameReferenceTwiceAndEmptyTables) {
    const std::array<int, 3> itab{10, 0, 0};
    ASSERT_GE(PTAB73("GCOORD", itab, 21), 0);
    EXPECT_EQ(put("GCOORD", {5, 3, 1, 2, 3}), 0);
    EXPECT_EQ(put("GCOORD", {5, 3, 9, 9, 9}), 7307);
    EXPECT_EQ(put("GCOORD", {5, 5, 1, 2, 3}), 0);
    std::vector<float> v(8);
    int nw = 0, ierr = 0;
    const std::array<int, 1> r3{3}, r4{4};
    GRES73("GCOORD", nw, r3, 1, v, 8, ierr);
    EXPECT_EQ(v[2], 1.0f);
    nw = -5;
    GRES73("GCOORD", nw, r4, 1, v, 8, ierr);
    EXPECT_EQ(ierr, 7306);
    EXPECT_EQ(nw, -5);
    // A table without records: 7303 at once.
    ASSERT_GE(PTAB73("GELTH", itab, 21), 0);
    FixedText name(8, "GELTH");
    int maxnw = 8;
    GREC73(name, nw, v, maxnw, ierr);
    EXPECT_EQ(ierr, 7303);
    EXPECT_EQ(SFIR73("GELTH", 0), 7303);
    EXPECT_EQ(SFIR73("GBOX", 0), 7309);
    // An unknown data type: its status and message, nothing changed.
    int nrec = 5, nref = 0;
    std::array<int, 3> hi{9, 9, 9};
    GNRC73("NOSUCH", nrec, hi, nref, ierr);
    EXPECT_EQ(nrec, 0);
    EXPECT_EQ(hi[0], 0);
    FixedText unknown(8, "NOSUCH");
    GREC73(unknown, nw, v, maxnw, ierr);
    EXPECT_EQ(ierr, 7309);
    GRES73("GCOORD", nw, r3, 1, v, 8, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v[2], 1.0f);
}


// Gets that alternate between groups (as a writer does, record by record)
// see every change in between: a put, a deleted record, a deleted and
// remade table, a closed file.
TEST_F(DirectRecords, AlternatingGetsSeeEveryChange) {
    const std::array<int, 3> itab{10, 0, 0};
    ASSERT_GE(PTAB73("GCOORD", itab, 21), 0);
    ASSERT_GE(PTAB73("GELTH", itab, 21), 0);
    ASSERT_EQ(put("GCOORD", {5, 3, 1, 2, 3}), 0);
    ASSERT_EQ(put("GELTH", {3, 3, 7}), 0);
    std::vector<float> v(8);
    const auto get = [&](const char* name, int ref, float& second) {
        int nw = 0, ierr = 0;
        const std::array<int, 1> r{ref};
        std::fill(v.begin(), v.end(), -1.0f);
        GRES73(name, nw, r, 1, v, 8, ierr);
        second = v[2];
        return ierr;
    };
    float x = 0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(get("GCOORD", 3, x), 0);
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(get("GELTH", 3, x), 0);
        EXPECT_EQ(x, 7.0f);
    }
    // A put.
    ASSERT_EQ(put("GCOORD", {5, 4, 6, 2, 3}), 0);
    EXPECT_EQ(get("GELTH", 3, x), 0);
    EXPECT_EQ(get("GCOORD", 4, x), 0);
    EXPECT_EQ(x, 6.0f);
    // A deleted record.
    int nw = 0, ierr = 0;
    const std::array<int, 1> r3{3};
    DREC73("GCOORD", nw, r3, 1, ierr);
    ASSERT_GE(ierr, 0);
    EXPECT_EQ(get("GELTH", 3, x), 0);
    EXPECT_EQ(get("GCOORD", 3, x), 7306);
    // A deleted table, then made again with other values.
    ASSERT_GE(DTAB73("GELTH"), 0);
    EXPECT_EQ(get("GCOORD", 4, x), 0);
    EXPECT_EQ(get("GELTH", 3, x), 7309);
    ASSERT_GE(PTAB73("GELTH", itab, 21), 0);
    ASSERT_EQ(put("GELTH", {3, 3, 8}), 0);
    EXPECT_EQ(get("GCOORD", 4, x), 0);
    EXPECT_EQ(get("GELTH", 3, x), 0);
    EXPECT_EQ(x, 8.0f);
    // The file closed: nothing is got from it.
    ASSERT_GE(PSEL73(1), 0);
    ASSERT_EQ(CLOS73(1), 0);
    EXPECT_NE(get("GCOORD", 4, x), 0);
    EXPECT_NE(get("GELTH", 3, x), 0);
}


TEST_F(Records, KinClosedAndReopenedReturnsEveryRecord) {
    // Read a formatted file with a pointer table definition record of a data
    // group the name table does not know, then the model.
    const std::string kif = prefix + "d.kif";
    open_unit(kOut, kif, true);
    select(1, "KULMEX", kOut, "FORMATTED");
    write_model();
    ASSERT_EQ(recio::close(kOut), 0);
    std::string text = test::read_file(kif);
    text = "MYGROUP  -4.00000000E+00  1.00000000E+00  2.00000000E+01  0.00000000E+00\n"
           "MYGROUP   5.00000000E+00  7.00000000E+00  1.00000000E+00  2.00000000E+00\n"
           "          3.00000000E+00\n" + text;
    test::write_file(kif, text);
    open_unit(kIn, kif, false);
    select(kIn, "FORMATTED", 1, "KULMEX");
    EXPECT_EQ(copy_in(), 7301);
    select(1, "KULMEX", 1, "KULMEX");
    int nrec = 0, nref = 0, ierr = 0;
    std::array<int, 3> hi{};
    GNRC73("MYGROUP", nrec, hi, nref, ierr);
    EXPECT_EQ(nrec, 1);
    EXPECT_EQ(hi[0], 7);
    ASSERT_GE(PSEL73(1), 0);
    ASSERT_EQ(CLOS73(1), 0);

    FixedText st(8, "OLD");
    OPEN73(1, prefix, "R1", ".KIN", st);
    ASSERT_EQ(st.trimmed(), "RESULTS");
    select(1, "KULMEX", 1, "KULMEX");
    int se = 1;
    CSEL73(se, ierr);
    ASSERT_EQ(ierr, 0);
    const std::string back = prefix + "e.kif";
    open_unit(kOut, back, true);
    select(1, "KULMEX", kOut, "FORMATTED");
    walk_out();
    ASSERT_EQ(recio::close(kOut), 0);
    EXPECT_EQ(test::read_file(back), text.substr(text.find("DATE")));
    std::vector<float> v(8);
    int nw = 0;
    const std::array<int, 1> r{7};
    GRES73("MYGROUP", nw, r, 1, v, 8, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v[4], 3.0f);
}


TEST_F(Records, KiuIntoKinAndOutAsKif) {
    const std::string kif1 = prefix + "u1.kif", kiu = prefix + "u.kiu", kif2 = prefix + "u2.kif";
    open_unit(kOut, kif1, true);
    select(1, "KULMEX", kOut, "FORMATTED");
    write_model();
    ASSERT_EQ(recio::close(kOut), 0);
    int in = kOut, out = 0, ierr = 0;
    SRES73(in, "FORMATTED", out, " ", 0, ierr);  // the slot of the closed unit cleared

    open_unit(kOut, kiu, true, false);
    select(1, "KULMEX", kOut, "UNFORMATTED");
    const std::vector<float> irecsize{4, 1024, 0, 0};
    int m = 4;
    PRES73("IRECSIZE", 4, irecsize, m, ierr);
    ASSERT_EQ(ierr, 0);
    write_model();
    ASSERT_EQ(recio::close(kOut), 0);

    open_unit(kIn, kiu, false, false);
    select(kIn, "UNFORMATTED", 1, "KULMEX");
    EXPECT_EQ(copy_in(), 7301);
    select(1, "KULMEX", 1, "KULMEX");
    open_unit(kOut + 1, kif2, true);
    select(1, "KULMEX", kOut + 1, "FORMATTED");
    walk_out();
    ASSERT_EQ(recio::close(kOut + 1), 0);
    EXPECT_EQ(test::read_file(kif2), test::read_file(kif1));
}

}  // namespace
}  // namespace brx::rdtest
