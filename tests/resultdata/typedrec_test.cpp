// The typed record routines: records read and put in 32-bit and 64-bit real
// values, records longer than the caller's array continued, the change of
// member on a FORMAT record, on sequential files and on the data base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/recio.h"
#include "resultdata/batchput.h"
#include "resultdata/dgroups.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/helpers.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "tests/resultdata/rd_fixture.h"
#include "tests/resultdata/seq_support.h"

namespace brx::rdtest {
namespace {

constexpr int kIn = 41;
constexpr int kOut = 42;

class Typed : public RdTest {
protected:
    void SetUp() override {
        RdTest::SetUp();
        seqif::reset_seq_io();
    }
    void TearDown() override {
        EXPECT_EQ(recio::close(kIn), 0);
        EXPECT_EQ(recio::close(kOut), 0);
        RdTest::TearDown();
    }
    void open_unit(int u, const std::string& path, bool formatted, bool write) {
        recio::OpenSpec spec;
        spec.file = path;
        spec.status = write ? recio::OpenStatus::Replace : recio::OpenStatus::Old;
        spec.form = formatted ? recio::Form::Formatted : recio::Form::Unformatted;
        spec.action = write ? recio::Action::ReadWrite : recio::Action::Read;
        ASSERT_EQ(recio::open(u, spec), 0) << path;
    }
    static int sres(int in, std::string_view kin, int out, std::string_view kout, int iprint = 0) {
        int ierr = -1;
        SRES73(in, kin, out, kout, iprint, ierr);
        return ierr;
    }
    static std::string kind(bool formatted) { return formatted ? "FORMATTED" : "UNFORMATTED"; }
    // The output file written so far, opened again as the input file.
    void read_back(const std::string& path, bool formatted, int iprint = 0) {
        EXPECT_EQ(recio::close(kOut), 0);
        open_unit(kIn, path, formatted, false);
        ASSERT_EQ(sres(kIn, kind(formatted), 0, "DEFAULT", iprint), 0);
    }
    // The print unit emptied.
    void restart_print() {
        EXPECT_EQ(recio::close(kPrintUnit), 0);
        ASSERT_EQ(recio::open(kPrintUnit, {.file = iw_, .status = recio::OpenStatus::Replace}), 0);
    }

    // Writes and reads in the caller's precision.
    static int put_r(std::string_view name, std::vector<float> v) {
        int nwmax = static_cast<int>(v.size()), ierr = 0;
        PRES73_R(name, nwmax, v, nwmax, ierr);
        return ierr;
    }
    static int put_d(std::string_view name, std::vector<double> v) {
        int nwmax = static_cast<int>(v.size()), ierr = 0;
        PRES73_D(name, nwmax, v, nwmax, ierr);
        return ierr;
    }
};

std::vector<float> counted(int n, float ref, float step) {
    std::vector<float> v(static_cast<std::size_t>(n));
    v[0] = static_cast<float>(n);
    v[1] = ref;
    for (int j = 2; j < n; ++j) v[static_cast<std::size_t>(j)] = step * static_cast<float>(j) - 3.0f;
    return v;
}

std::vector<float> text_record(int nref, std::vector<std::string> lines, int len) {
    std::vector<float> w(1024);
    std::vector<std::string_view> views(lines.begin(), lines.end());
    const std::vector<int> iref = {5, 0};
    const int n = nref == 1 ? seqif::build_text_record(1, iref, "NAME OF NODE FIVE", 1, views, 20, len, w)
                            : seqif::build_text_record(0, iref, "", 0, views, 0, len, w);
    w.resize(static_cast<std::size_t>(std::max(n, 0)));
    return w;
}

// ---- Sequential files -----------------------------------------------------------

struct CopyCase {
    bool formatted;
    int capacity;
};

class TypedCopy : public Typed, public ::testing::WithParamInterface<CopyCase> {
protected:
    // A source file of both widths: records longer than small arrays of each
    // class, a FORMAT24 record in the middle and IEND at the end.
    void write_source(const std::string& path, bool formatted) {
        open_unit(kOut, path, formatted, true);
        ASSERT_EQ(sres(0, "DEFAULT", kOut, kind(formatted)), 0);
        if (!formatted) {
            ASSERT_EQ(put_r("IRECSIZE", {4, 16, 0, 0}), 0);
        }
        ASSERT_EQ(put_r("HIERARCH", counted(150, 1, 0.25f)), 0);
        ASSERT_EQ(put_r("GCOORD", counted(30, 7, 1.5f)), 0);
        ASSERT_EQ(put_r("GCOORD", counted(157, 8, 0.75f)), 0);
        std::vector<std::string> lines;
        for (int j = 1; j <= 6; ++j) lines.push_back("LINE " + std::to_string(j) + " OF THE TEXT RECORD");
        ASSERT_EQ(put_r("TEXT", text_record(0, lines, 72)), 0);
        ASSERT_EQ(put_r("TDNODE", text_record(1, lines, 40)), 0);
        ASSERT_EQ(put_d("FORMAT24", {2, 24.16}), 0);
        std::vector<double> m(40);
        m[0] = 40;
        m[1] = 3;
        for (std::size_t j = 2; j < m.size(); ++j) m[j] = 1.0 / static_cast<double>(j);
        ASSERT_EQ(put_d("AMATRIX", m), 0);
        ASSERT_EQ(put_d("GNODE", {9, 0, 12, 1, 2, 3, 4, 5, 6}), 0);
        std::vector<double> g(121, 0.125);
        g[0] = 121;
        g[2] = 13;
        ASSERT_EQ(put_d("GNODE", g), 0);
        ASSERT_EQ(put_d("IEND", {0, 0, 0, 0}), 0);
        EXPECT_EQ(recio::close(kOut), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kOut, kind(formatted)), 0);  // the unit's entry goes
    }

    // The record copier's loop: read with the member of the file's width,
    // put with the same member, continue long records piece by piece.
    void copy(bool formatted, int cap) {
        std::vector<float> r(static_cast<std::size_t>(cap));
        std::vector<double> d(static_cast<std::size_t>(cap));
        bool dbl = false;
        if (!formatted) {
            ASSERT_EQ(put_r("IRECSIZE", {4, 16, 0, 0}), 0);
        }
        for (int guard = 0; guard < 1000; ++guard) {
            FixedText name(8);
            int nw = 0, nwmax = cap, ierr = 0;
            if (dbl)
                GREC73_D(name, nw, d, nwmax, ierr);
            else
                GREC73_R(name, nw, r, nwmax, ierr);
            if (ierr == rc::kPrecisionChanged) {
                EXPECT_EQ(nw, 0);
                dbl = !dbl;
                ASSERT_EQ(dbl ? put_d("FORMAT24", {2, 24.16}) : put_r("FORMAT16", {2, 16.8f}), 0);
                continue;
            }
            if (ierr == rc::kEndOfFile) {
                ASSERT_EQ(put_d("IEND", {0, 0, 0, 0}), 0);
                return;
            }
            ASSERT_TRUE(ierr == 0 || ierr == rc::kLongerThanBuffer || ierr == rc::kNoPointerTable ||
                        ierr == rc::kUnknownDataGroup)
                << name.str() << " " << ierr;
            const bool longer = ierr == rc::kLongerThanBuffer;
            int put = cap, pst = 0;
            if (dbl)
                PRES73_D(name.view(), nw, std::span<const double>(d), put, pst);
            else
                PRES73_R(name.view(), nw, std::span<const float>(r), put, pst);
            ASSERT_TRUE(pst == 0 || pst == rc::kLongerThanBuffer) << name.str() << " " << pst;
            if (!longer) continue;
            // Pieces until neither side has more to come (7304).
            int ip = nw + 1, st = rc::kLongerThanBuffer, ps = 0;
            const std::vector<int> refs = {1};
            for (int pieces = 0; st == rc::kLongerThanBuffer || ps == rc::kLongerThanBuffer; ++pieces) {
                ASSERT_LT(pieces, 1000);
                int n2 = 0, m2 = cap;
                if (dbl)
                    GREM73_D(name.view(), n2, refs, 1, ip, d, m2, st);
                else
                    GREM73_R(name.view(), n2, refs, 1, ip, r, m2, st);
                if (st == rc::kOutsideRecord) break;
                ASSERT_GE(st, 0) << name.str();
                int pm = cap;
                if (dbl)
                    PREM73_D(name.view(), n2, refs, 1, ip, std::span<const double>(d),
                             pm, ps);
                else
                    PREM73_R(name.view(), n2, refs, 1, ip, std::span<const float>(r),
                             pm, ps);
                ASSERT_TRUE(ps == 0 || ps == rc::kLongerThanBuffer) << name.str() << " " << ps;
                ASSERT_EQ(ps == 0 ? n2 : pm, n2) << name.str() << " " << ip;
                ip += n2;
            }
        }
        FAIL() << "the copy did not end";
    }
};

TEST_P(TypedCopy, CopyThroughSmallArraysIsByteIdentical) {
    const CopyCase c = GetParam();
    const std::string src = dir_.file("src.kif"), dst = dir_.file("dst.kif");
    write_source(src, c.formatted);
    open_unit(kIn, src, c.formatted, false);
    open_unit(kOut, dst, c.formatted, true);
    ASSERT_EQ(sres(kIn, kind(c.formatted), kOut, kind(c.formatted)), 0);
    copy(c.formatted, c.capacity);
    EXPECT_EQ(recio::close(kOut), 0);
    EXPECT_EQ(test::read_file(dst), test::read_file(src));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TypedCopy,
                         ::testing::Values(CopyCase{true, 1028}, CopyCase{true, 64}, CopyCase{true, 37},
                                           CopyCase{false, 1028}, CopyCase{false, 64}, CopyCase{false, 37}));

TEST_F(Typed, LongCountedRecordComesInRecordSizePieces) {
    const std::string path = dir_.file("long.kiu");
    open_unit(kOut, path, false, true);
    ASSERT_EQ(sres(0, "DEFAULT", kOut, "UNFORMATTED"), 0);
    ASSERT_EQ(put_r("IRECSIZE", {4, 1024, 0, 0}), 0);
    const std::vector<float> rec = counted(2500, 1, 0.5f);
    ASSERT_EQ(put_r("HIERARCH", rec), 0);
    EXPECT_EQ(recio::close(kOut), 0);
    ASSERT_EQ(sres(0, "DEFAULT", -kOut, "UNFORMATTED"), 0);

    for (const int second : {1024, 1000}) {
        SCOPED_TRACE(second);
        seqif::reset_seq_io();
        open_unit(kIn, path, false, false);
        ASSERT_EQ(sres(kIn, "UNFORMATTED", 0, "DEFAULT", 1), 0);
        std::vector<float> v(1028);
        FixedText name(8);
        int nw = 0, nwmax = 1028, ierr = 0;
        GREC73_R(name, nw, v, nwmax, ierr);
        EXPECT_EQ(ierr, rc::kLongerThanBuffer);
        EXPECT_EQ(name, "HIERARCH");
        EXPECT_EQ(nw, 1028);
        EXPECT_EQ(v[1027], rec[1027]);
        const std::vector<int> refs = {1};
        nwmax = second;
        GREM73_R("HIERARCH", nw, refs, 1, 1029, v, nwmax, ierr);
        if (second == 1000) {
            EXPECT_EQ(ierr, -rc::kLongerThanBuffer);
            EXPECT_TRUE(printed_has("     Record is too long to fit in record array."));
            EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM GREM73_R, ERROR FLAG = -7304"));
        } else {
            EXPECT_EQ(ierr, rc::kLongerThanBuffer);
            EXPECT_EQ(nw, 1024);
            EXPECT_EQ(v[0], rec[1028]);
            nwmax = 1024;
            GREM73_R("HIERARCH", nw, refs, 1, 2053, v, nwmax, ierr);
            EXPECT_EQ(ierr, rc::kNoPointerTable);  // the whole record: the identification's status
            EXPECT_EQ(nw, 448);
            EXPECT_EQ(v[447], rec[2499]);
            EXPECT_EQ(input_slot()->SAVE4[0], 0.0f);
        }
        EXPECT_EQ(recio::close(kIn), 0);
    }
}

TEST_F(Typed, FormatRecordsHandTheFileToTheOtherMember) {
    const std::string path = dir_.file("fmt.kif");
    {
        std::string text = "FORMAT24            2.00           24.16\n"
                           "HIERARCH  4.0000000000000000E+00  1.0000000000000000E+00  3.3333333333333331E-01"
                           "  0.0000000000000000E+00\n"
                           "FORMAT16            2.00           16.80\n"
                           "HIERARCH  4.00000000E+00  2.00000000E+00  5.00000000E-01  0.00000000E+00\n";
        test::write_file(path, text);
    }
    open_unit(kIn, path, true, false);
    ASSERT_EQ(sres(kIn, "FORMATTED", 0, "DEFAULT"), 0);
    std::vector<double> d(16);
    std::vector<float> r(16);
    FixedText name(8);
    int nw = -1, nwmax = 16, ierr = 0;
    // FORMAT24 is read on silently by the 64-bit member.
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kNoPointerTable);
    EXPECT_EQ(nw, 4);
    EXPECT_EQ(d[2], 0.33333333333333331);
    // FORMAT16 hands the file back: nothing handed out, width 16.
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kPrecisionChanged);
    EXPECT_EQ(nw, 0);
    EXPECT_EQ(input_slot()->NWIDTH, 16);
    GREC73_R(name, nw, r, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kNoPointerTable);
    EXPECT_EQ(r[1], 2.0f);
    EXPECT_EQ(r[2], 0.5f);
    GREC73_R(name, nw, r, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kEndOfFile);
}

TEST_F(Typed, OpenEndedRecordEndingAtTheArrayEnd) {
    const std::string path = dir_.file("oe.kif");
    open_unit(kOut, path, true, true);
    ASSERT_EQ(sres(0, "DEFAULT", kOut, "FORMATTED"), 0);
    ASSERT_EQ(put_r("GCOORD", counted(9, 3, 1)), 0);
    ASSERT_EQ(put_r("GCOORD", counted(5, 4, 1)), 0);
    EXPECT_EQ(recio::close(kOut), 0);
    open_unit(kIn, path, true, false);
    ASSERT_EQ(sres(kIn, "FORMATTED", 0, "DEFAULT"), 0);
    std::vector<double> d(9);
    FixedText name(8);
    int nw = 0, nwmax = 9, ierr = 0;
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kLongerThanBuffer);
    EXPECT_EQ(nw, 9);
    EXPECT_EQ(nwmax, 9);
    const std::vector<int> refs = {3};
    nwmax = 9;
    GREM73_D("GCOORD", nw, refs, 1, 10, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kOutsideRecord);
    EXPECT_EQ(input_slot()->CPEND, "GCOORD");
    nwmax = 9;
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kNoPointerTable);  // a name table group without table: handed out
    EXPECT_EQ(nw, 5);
    EXPECT_EQ(d[1], 4.0);
}

TEST_F(Typed, FixedFieldsOfIendAndFormatLinesByMember) {
    struct Case {
        bool dbl;
        std::string want;
    };
    const std::vector<Case> cases = {
        {true, "IEND          1.00000000      0.00000000      0.00000000      0.00000000"},
        {false, "IEND                1.00            0.00            0.00            0.00"},
    };
    for (const Case& c : cases) {
        const std::string path = dir_.file(c.dbl ? "d.kif" : "r.kif");
        open_unit(kOut, path, true, true);
        ASSERT_EQ(sres(0, "DEFAULT", kOut, "FORMATTED"), 0);
        ASSERT_EQ(c.dbl ? put_d("IEND", {1, 0, 0, 0}) : put_r("IEND", {1, 0, 0, 0}), 0);
        EXPECT_TRUE(output_slot()->CPEND.is_blank());
        EXPECT_EQ(recio::close(kOut), 0);
        EXPECT_EQ(test::read_file(path), c.want + "\n");
    }
}

TEST_F(Typed, DoubleMemberRefusesTextContinuation) {
    const std::string path = dir_.file("t.kif");
    open_unit(kOut, path, true, true);
    ASSERT_EQ(sres(0, "DEFAULT", kOut, "FORMATTED"), 0);
    const std::vector<double> v(10, 0.0);
    const std::vector<int> refs = {1};
    int nwmax = 10, ierr = 0;
    PREM73_D("TDNODE", 10, refs, 1, 1, v, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kUnsupportedType);
    EXPECT_TRUE(printed_has("     Impossible data group type. IDGR: TDNODE"));
}

TEST_F(Typed, UnknownFileKind) {
    FixedText name(8, "GCOORD");
    std::vector<float> v(8);
    int nw = 0, nwmax = 8, ierr = 0;
    GREC73_R(name, nw, v, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kImpossibleFileType);
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM GREC73_R, ERROR FLAG = -7308"));
    PRES73_R("GCOORD", 5, v, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kImpossibleFileType);
}

// ---- The data base ---------------------------------------------------------------

class TypedBase : public Typed {
protected:
    void SetUp() override {
        Typed::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        FixedText st(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "R1", ".KIN", st);
        ASSERT_EQ(st, "EMPTY");
        ASSERT_EQ(sres(1, "KULMEX", 1, "KULMEX"), 0);
    }
    void TearDown() override {
        EXPECT_EQ(CLOS73(1), 0);
        Typed::TearDown();
    }
};

TEST_F(TypedBase, RecordsPutAndWalkedInBothPrecisions) {
    ASSERT_EQ(put_r("HIERARCH", counted(12, 2, 1)), 0);
    ASSERT_EQ(put_d("HIERARCH", {6, 1, 0.1, 0.2, 0.3, 0.4}), 0);
    // The same reference again: refused, the first record kept.
    EXPECT_EQ(put_r("HIERARCH", counted(8, 2, 7)), rc::kAlreadyEstablished);
    EXPECT_TRUE(printed_has("     Record is already established. IDGR:HIERARCH"));
    ASSERT_EQ(PTCL73("HIERARCH"), 0);

    std::vector<double> d(64);
    FixedText name(8, "HIERARCH");
    int nw = 0, nwmax = 64, ierr = 0;
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nw, 6);
    EXPECT_EQ(d[2], static_cast<double>(0.1f));  // stored in 32-bit real
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nw, 12);
    EXPECT_EQ(d[11], 8.0);
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kEndOfDataGroup);
    // The walk starts again.
    std::vector<float> r(4);
    nwmax = 4;
    GREC73_R(name, nw, r, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kLongerThanBuffer);
    EXPECT_EQ(nw, 4);
    EXPECT_EQ(r[0], 6.0f);
}

TEST_F(TypedBase, WalkHandsOutRecordsOfEveryLengthAcrossSectors) {
    // Lengths 3 to 60: short and long records, many of them across the
    // boundary of a buffer sector, each handed out whole and exactly.
    std::vector<std::vector<float>> put;
    for (int ref = 1; ref <= 58; ++ref) {
        put.push_back(counted(ref + 2, static_cast<float>(ref), 0.5f));
        ASSERT_EQ(put_r("HIERARCH", put.back()), 0) << ref;
    }
    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    FixedText name(8, "HIERARCH");
    std::vector<float> r(64, -1.0f);
    for (const std::vector<float>& want : put) {
        int nw = 0, nwmax = 64, ierr = 0;
        GREC73_R(name, nw, r, nwmax, ierr);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(nw, static_cast<int>(want.size()));
        EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + nw), want);
    }
    int nw = 0, nwmax = 64, ierr = 0;
    GREC73_R(name, nw, r, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kEndOfDataGroup);
}

TEST_F(TypedBase, WalkSeesATableSlotWrittenWhileItIsUnderWay) {
    // References 1, 2, 3 and 5. A walk reads the table ahead; slot 4, written
    // behind its back, must still be seen (here pointing at record 3).
    for (const float ref : {1.0f, 2.0f, 3.0f, 5.0f}) ASSERT_EQ(put_r("HIERARCH", counted(8, ref, 1)), 0);
    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    FixedText name(8, "HIERARCH");
    std::vector<float> r(16);
    const auto next = [&] {
        int nw = 0, nwmax = 16, ierr = 0;
        GREC73_R(name, nw, r, nwmax, ierr);
        return ierr == 0 ? static_cast<int>(r[1]) : -ierr;
    };
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    int ind = 0, nref = 0, irec = 0, ierr = 0;
    IDGR73("HIERARCH", ind, nref, irec, ierr);
    ASSERT_GT(ind, 0);
    const PointerTableHeader& h = header_at(ind);
    Word third = 0;
    ASSERT_EQ(read_table_slot(h, 3, third), 0);
    ASSERT_GT(third, 0);
    ASSERT_EQ(write_table_slot(h, 4, third), 0);
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), -rc::kEndOfDataGroup);
}

TEST_F(TypedBase, RecordReadFromAPositionAndGrown) {
    ASSERT_EQ(put_r("HIERARCH", counted(20, 3, 1)), 0);
    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    const std::vector<int> refs = {3};
    std::vector<float> v(40);
    struct Case {
        int ip, nw, ierr;
    };
    for (const Case& c : {Case{21, 20, rc::kOutsideRecord}, Case{20, 1, 0}, Case{5, 16, 0}}) {
        int nw = 0, nwmax = 40, ierr = 0;
        GREM73_R("HIERARCH", nw, refs, 1, c.ip, v, nwmax, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.ip;
        EXPECT_EQ(nw, c.nw) << c.ip;
    }
    int nw = 0, nwmax = 40, ierr = 0;
    const std::vector<int> zero = {0};
    GREM73_R("HIERARCH", nw, zero, 1, 1, v, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kOutsideTable);

    // Words 5..20 overwritten in place, then the record grown to 30 words.
    std::vector<float> more(16, 9.0f);
    nwmax = 16;
    PREM73_R("HIERARCH", 20, refs, 1, 5, more, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    std::vector<float> tail = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
    nwmax = 10;
    PREM73_R("HIERARCH", 30, refs, 1, 21, tail, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    nwmax = 40;
    GREM73_R("HIERARCH", nw, refs, 1, 1, v, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(nw, 30);
    EXPECT_EQ(v[0], 30.0f);
    EXPECT_EQ(v[1], 3.0f);
    EXPECT_EQ(v[4], 9.0f);
    EXPECT_EQ(v[29], 30.0f);
    // A piece handed on from a continued reading (NW its word count, below
    // IPREC) lengthens the record to its last word.
    nwmax = 10;
    PREM73_R("HIERARCH", 5, refs, 1, 31, tail, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    nwmax = 40;
    GREM73_R("HIERARCH", nw, refs, 1, 31, v, nwmax, ierr);
    EXPECT_EQ(nw, 5);
    EXPECT_EQ(v[4], 25.0f);
    // A position beyond the record's end leaves no gap: nothing written.
    for (const int n : {0, 10}) {
        nwmax = 10;
        PREM73_R("HIERARCH", n, refs, 1, 50, tail, nwmax, ierr);
        EXPECT_EQ(ierr, rc::kOutsideRecord) << n;
    }
}

TEST_F(TypedBase, ChainOfRecordsWithTheSameReferences) {
    // BLDEP: record type 5, one reference value (word 2).
    ASSERT_EQ(put_r("BLDEP", {6, 4, 1, 1, 1, 1}), 0);
    ASSERT_EQ(put_r("BLDEP", {6, 4, 2, 2, 2, 2}), 0);
    ASSERT_EQ(PTCL73("BLDEP"), 0);
    std::vector<float> v(16);
    FixedText name(8, "BLDEP");
    int nw = 0, nwmax = 16, ierr = 0;
    GREC73_R(name, nw, v, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kMoreSameIdent);
    EXPECT_EQ(v[2], 1.0f);
    GREC73_R(name, nw, v, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kLastSameIdent);
    EXPECT_EQ(v[2], 2.0f);
    // A type 5 record cannot grow.
    const std::vector<int> refs = {4};
    std::vector<float> more(4, 0.0f);
    nwmax = 4;
    PREM73_R("BLDEP", 10, refs, 1, 7, more, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kType5NotExtended);
    // The error report names the status alone.
    const auto lines = printed();
    EXPECT_NE(std::find(lines.begin(), lines.end(), " *** ERROR RETURN FROM PREM73, ERROR FLAG = -7353"), lines.end());
    EXPECT_FALSE(printed_has("     Pointer table error."));
}

TEST_F(TypedBase, ZeroReferenceIsRefused) {
    EXPECT_EQ(put_r("HIERARCH", counted(6, 0, 1)), -rc::kReferenceNotPositive);
    EXPECT_TRUE(printed_has("     Reference is zero or negative. IDGR:HIERARCH"));
    // A reference beyond the integers is one too large, not one below 1.
    EXPECT_EQ(put_r("HIERARCH", counted(6, 3.0e9f, 1)), -rc::kReferenceTooLarge);
    EXPECT_TRUE(printed_has("     Reference is too large. IDGR:HIERARCH"));
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

TEST_F(TypedBase, LongOpenEndedRecordReadInPiecesIntoTheDataBase) {
    const std::string path = dir_.file("oe.kif");
    open_unit(kOut, path, true, true);
    ASSERT_EQ(sres(1, "KULMEX", kOut, "FORMATTED"), 0);
    const std::vector<float> rec = counted(157, 8, 0.75f);
    ASSERT_EQ(put_r("GCOORD", rec), 0);
    EXPECT_EQ(recio::close(kOut), 0);
    ASSERT_EQ(sres(0, "DEFAULT", -kOut, "FORMATTED"), 0);
    open_unit(kIn, path, true, false);
    ASSERT_EQ(sres(kIn, "FORMATTED", 1, "KULMEX"), 0);

    constexpr int cap = 37;
    std::vector<float> v(cap);
    FixedText name(8);
    int nw = 0, nwmax = cap, ierr = 0;
    GREC73_R(name, nw, v, nwmax, ierr);
    ASSERT_EQ(ierr, rc::kLongerThanBuffer);
    int pm = cap, ps = 0;
    PRES73_R(name.view(), nw, v, pm, ps);
    ASSERT_EQ(ps, 0);
    const std::vector<int> refs = {8};
    int ip = nw + 1, st = rc::kLongerThanBuffer;
    while (st == rc::kLongerThanBuffer) {
        int n2 = 0, m2 = cap;
        GREM73_R("GCOORD", n2, refs, 1, ip, v, m2, st);
        ASSERT_GE(st, 0);
        if (st == rc::kOutsideRecord) break;
        pm = cap;
        PREM73_R("GCOORD", n2, refs, 1, ip, v, pm, ps);
        ASSERT_EQ(ps, 0) << ip;
        ip += n2;
    }
    ASSERT_EQ(PTCL73("GCOORD"), 0);
    ASSERT_EQ(sres(1, "KULMEX", 0, "DEFAULT"), 0);
    std::vector<float> back(200);
    int n = 0;
    GRES73("GCOORD", n, refs, 1, back, 200, ierr);
    EXPECT_EQ(ierr, 0);
    ASSERT_EQ(n, 157);
    EXPECT_EQ(back[0], 157.0f);
    for (int j = 1; j < 157; ++j) EXPECT_EQ(back[std::size_t(j)], rec[std::size_t(j)]) << j;
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// A record put again at its references is refused on a table on the file,
// whether it lies below the highest reference put or not, and after the table
// was laid out anew (extended, or a temporary table completed).
TEST_F(TypedBase, RecordPutAgainIsRefusedOnTablesOnTheFile) {
    auto rec = [](float r1, float r2) { return std::vector<float>{5, r1, r2, 0.5f, 0.25f}; };
    const std::array<int, 3> ext{2, 4, 0};
    ASSERT_EQ(PTAB73("RVNODDIS", ext, 2), 0);
    for (float r1 : {1.0f, 2.0f})
        for (float r2 : {1.0f, 2.0f, 3.0f}) ASSERT_EQ(put_r("RVNODDIS", rec(r1, r2)), 0);
    EXPECT_EQ(put_r("RVNODDIS", rec(1, 3)), rc::kAlreadyEstablished);
    EXPECT_EQ(put_r("RVNODDIS", rec(2, 2)), rc::kAlreadyEstablished);
    const std::array<int, 3> wider{3, 6, 0};
    ASSERT_EQ(PTAB73("RVNODDIS", wider, 2), rc::kTableExists);
    EXPECT_EQ(put_r("RVNODDIS", rec(2, 3)), rc::kAlreadyEstablished);
    EXPECT_EQ(put_r("RVNODDIS", rec(3, 6)), 0);
    EXPECT_EQ(put_r("RVNODDIS", rec(3, 6)), rc::kAlreadyEstablished);
    EXPECT_EQ(put_r("RVNODDIS", rec(2, 5)), 0);

    for (float r : {1.0f, 2.0f, 3.0f}) ASSERT_EQ(put_r("GCOORD", counted(6, r, 1)), 0);
    ASSERT_EQ(PTCL73("GCOORD"), 0);
    EXPECT_EQ(put_r("GCOORD", counted(6, 3, 1)), rc::kAlreadyEstablished);
    EXPECT_EQ(put_r("GCOORD", counted(6, 4, 1)), rc::kOutsideTable);
    EXPECT_EQ(put_r("GCOORD", counted(6, 4, 1)), rc::kAlreadyEstablished);
}

TEST_F(TypedBase, DoublePrecisionTableKeepsTheValuesWhole) {
    const std::array<int, 3> temp{-1, 0, 0};
    ASSERT_GE(PTAB73("AMATRIX", temp, 201), 0);  // one reference value, 64-bit real storage
    std::vector<double> v(1500);
    v[0] = 1500;
    v[1] = 2;
    for (std::size_t j = 2; j < v.size(); ++j) v[j] = 1.0 / static_cast<double>(j);
    int nwmax = 1500, ierr = 0;
    PRES73_D("AMATRIX", 1500, v, nwmax, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_EQ(PTCL73("AMATRIX"), 0);

    std::vector<double> d(1100);
    FixedText name(8, "AMATRIX");
    int nw = 0;
    nwmax = 1100;
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kLongerThanBuffer);
    EXPECT_EQ(nw, 1100);
    EXPECT_EQ(d[2], 0.5);
    EXPECT_EQ(d[1099], 1.0 / 1099.0);
    const std::vector<int> refs = {2};
    nwmax = 1100;
    GREM73_D("AMATRIX", nw, refs, 1, 1101, d, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nw, 400);
    EXPECT_EQ(d[399], 1.0 / 1499.0);
    // The 32-bit real members narrow.
    std::vector<float> r(8);
    nwmax = 8;
    GREM73_R("AMATRIX", nw, refs, 1, 4, r, nwmax, ierr);
    EXPECT_EQ(ierr, rc::kLongerThanBuffer);
    EXPECT_EQ(r[0], static_cast<float>(1.0 / 3.0));
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// A 64-bit value that a table of 32-bit reals cannot hold is refused before
// anything of its record is stored; values inside the range are kept.
TEST_F(TypedBase, ValuesBeyondSinglePrecisionAreRefusedForASingleTable) {
    struct Case {
        double value;
        int ierr;
    };
    const Case cases[] = {{1.0e300, -rc::kAddressableWrite}, {-1.0e300, -rc::kAddressableWrite},
                          {1.0e-300, -rc::kAddressableWrite}, {3.0e38, 0}, {1.5e-30, 0}, {0.0, 0}};
    int ref = 1;
    for (const Case& c : cases) {
        ASSERT_EQ(put_d("HIERARCH", {4, static_cast<double>(ref), c.value, 7}), c.ierr) << c.value;
        if (c.ierr != 0) {
            EXPECT_TRUE(printed_has("     Value beyond single precision for the table of IDGR:HIERARCH")) << c.value;
        }
        ++ref;
    }
    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    // Only the records in range are there.
    FixedText name(8, "HIERARCH");
    std::vector<double> d(8);
    int nw = 0, nwmax = 8, ierr = 0, found = 0;
    for (;;) {
        GREC73_D(name, nw, d, nwmax, ierr);
        if (ierr != 0) break;
        EXPECT_GE(d[1], 4.0);
        EXPECT_TRUE(std::isfinite(d[2]));
        ++found;
    }
    EXPECT_EQ(ierr, rc::kEndOfDataGroup);
    EXPECT_EQ(found, 3);
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// A file that cannot be read: each member reports it in its own form. The
// record array routines give the status alone, the typed next-record
// members add its text, GREC73 also the unit and the error line.
TEST_F(Typed, ReadFailureReportedInEachMembersForm) {
    const std::string path = dir_.file("bad.kif");
    test::write_file(path,
                     "GCOORD    1.20000000E+01  1.00000000E+00  2.00000000E+00  3.00000000E+00\n"
                     "          4.00000000E+00  5.00000000E+00  6.00000000E+00  7.00000000E+00\n"
                     "          8.00000000E+00  NOT A NUMBER    1.00000000E+01  1.10000000E+01\n");
    struct Case {
        std::string_view member;
        bool text, error_line;
    };
    const std::vector<Case> cases = {
        {"GREC73", true, true}, {"GREC73_R", true, false}, {"GREC73_D", true, false}, {"GREM73_R", false, false},
        {"GREM73", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member));
        open_unit(kIn, path, true, false);
        ASSERT_EQ(sres(kIn, "FORMATTED", 0, "DEFAULT"), 0);
        seqif::reset_seq_io();
        std::vector<float> r(16);
        std::vector<double> d(16);
        FixedText name(8);
        int nw = 0, nwmax = 16, ierr = 0;
        const std::vector<int> refs = {1};
        if (c.member == "GREC73") {
            GREC73(name, nw, r, nwmax, ierr);
        } else if (c.member == "GREC73_R") {
            GREC73_R(name, nw, r, nwmax, ierr);
        } else if (c.member == "GREC73_D") {
            GREC73_D(name, nw, d, nwmax, ierr);
        } else {
            nwmax = 8;  // the first line and one continuation
            GREC73_R(name, nw, r, nwmax, ierr);
            ASSERT_EQ(ierr, rc::kLongerThanBuffer);
            nwmax = 16;
            if (c.member == "GREM73")
                GREM73("GCOORD", nw, refs, 1, 9, r, nwmax, ierr);
            else
                GREM73_R("GCOORD", nw, refs, 1, 9, r, nwmax, ierr);
        }
        EXPECT_EQ(ierr, -rc::kFormattedRead);
        EXPECT_TRUE(printed_has("     Error reading formatted results file."));
        EXPECT_EQ(printed_has("INPUT CONVERSION ERROR"), c.text);
        EXPECT_EQ(printed_has(" *** ERROR RETURN FROM"), c.error_line);
        EXPECT_EQ(recio::close(kIn), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kIn, "FORMATTED"), 0);
        restart_print();
    }
}

TEST_F(Typed, UnformattedReadFailureLine) {
    const std::string path = dir_.file("bad.kiu");
    std::string bytes = seqtest::urec("IRECSIZE" + seqtest::floats({4, 16, 0, 0}));
    bytes += seqtest::urec("GCOORD  " + seqtest::floats({10, 1, 2, 3}));
    bytes += seqtest::urec(seqtest::floats({4, 5, 6, 7, 8}));  // six words announced
    test::write_file(path, bytes);
    open_unit(kIn, path, false, false);
    ASSERT_EQ(sres(kIn, "UNFORMATTED", 0, "DEFAULT"), 0);
    std::vector<float> r(16);
    FixedText name(8);
    int nw = 0, nwmax = 16, ierr = 0;
    GREC73_R(name, nw, r, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kUnformattedRead);
    EXPECT_TRUE(printed_has("     Error reading unformatted results file."));
    EXPECT_TRUE(printed_has("     Status      37 Unit  41 Record length      16"));
    EXPECT_FALSE(printed_has(" *** ERROR RETURN FROM"));
}

// The rest of a formatted counted record cannot go on in fewer than four
// words: refused with the words unread, the room and every file's record size.
TEST_F(Typed, RestThatCannotFitIsRefused) {
    const std::string path = dir_.file("long.kif");
    open_unit(kOut, path, true, true);
    ASSERT_EQ(sres(0, "DEFAULT", kOut, "FORMATTED"), 0);
    ASSERT_EQ(put_r("HIERARCH", counted(14, 1, 1)), 0);
    read_back(path, true, 1);
    std::vector<float> r(16);
    FixedText name(8);
    int nw = 0, nwmax = 8, ierr = 0;
    GREC73_R(name, nw, r, nwmax, ierr);
    ASSERT_EQ(ierr, rc::kLongerThanBuffer);
    const std::vector<int> refs = {1};
    nwmax = 3;
    GREM73_R("HIERARCH", nw, refs, 1, 9, r, nwmax, ierr);
    EXPECT_EQ(ierr, -rc::kLongerThanBuffer);
    EXPECT_TRUE(printed_has("     Record is too long to fit in record array."));
    EXPECT_TRUE(printed_has("     IDGR: HIERARCH NWR:      6 NREC:     3 LENREC:     0"));
    EXPECT_TRUE(printed_has(" *** ERROR RETURN FROM GREM73_R, ERROR FLAG = -7304"));
}

// Traces of the pieces read and of the text records' names.
TEST_F(Typed, TracesOfPiecesAndTextNames) {
    const std::string path = dir_.file("tr.kif");
    open_unit(kOut, path, true, true);
    ASSERT_EQ(sres(0, "DEFAULT", kOut, "FORMATTED"), 0);
    ASSERT_EQ(put_r("GCOORD", counted(9, 3, 1)), 0);
    ASSERT_EQ(put_r("TEXT", text_record(0, {"ONE LINE"}, 72)), 0);
    read_back(path, true, 3);
    std::vector<float> r(64);
    std::vector<double> d(64);
    FixedText name(8);
    int nw = 0, nwmax = 64, ierr = 0;
    GREC73_R(name, nw, r, nwmax, ierr);
    EXPECT_EQ(nw, 9);
    EXPECT_TRUE(printed_has("     GREC73_R, IDGR: GCOORD         6       9       4"));
    EXPECT_TRUE(printed_has(std::string(21, ' ') + "GCOORD    0.30000000E+01 -0.10000000E+01"));
    result_files().IPRSW = 1;  // the name line of a text record, without the value trace
    GREC73_D(name, nw, d, nwmax, ierr);
    EXPECT_EQ(name, "TEXT");
    EXPECT_TRUE(printed_has(std::string(19, ' ') + "TEXT    "));
}

// A table definition that goes on beyond its extents carries the output
// file's width; one of this system's own form (a data group code in word 2)
// leaves the output at the input's width.
TEST_F(Typed, TableDefinitionWithAWidth) {
    struct Case {
        std::string text;
        int width;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"GCOORD   -5.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00\n"
         "          2.41600000E+01\n",
         24, " 2.02000000E+02"},
        {"GCOORD   -4.00000000E+00  1.00000000E+00  3.00000000E+00  2.40000000E+01\n", 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string in = dir_.file("def.kif"), out = dir_.file("out.kif");
        test::write_file(in, c.text + "IEND      0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n");
        open_unit(kIn, in, true, false);
        open_unit(kOut, out, true, true);
        ASSERT_EQ(sres(kIn, "FORMATTED", kOut, "FORMATTED"), 0);
        std::vector<double> d(16);
        FixedText name(8);
        int nw = 0, nwmax = 16, ierr = 0;
        GREC73_D(name, nw, d, nwmax, ierr);
        EXPECT_EQ(ierr, rc::kEndOfFile);
        EXPECT_EQ(output_slot()->NWIDTH, c.width);
        EXPECT_EQ(recio::close(kOut), 0);
        if (!c.code.empty()) {
            EXPECT_NE(test::read_file(out).find(c.code), std::string::npos);
        }
        EXPECT_EQ(recio::close(kIn), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kIn, "FORMATTED"), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kOut, "FORMATTED"), 0);
        seqif::reset_seq_io();
    }
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// A record that cannot be written: the put routine reports the data store's
// error flag and the record's identification, the routine that puts more
// words the status alone.
TEST_F(Typed, WriteFailureReportOfEachRoutine) {
    struct Case {
        bool more;
        std::string error_line;
        bool identification;
    };
    const std::vector<Case> cases = {
        {false, " *** ERROR RETURN FROM PRES73, ERROR FLAG = -7316     0", true},
        {true, " *** ERROR RETURN FROM PREM73, ERROR FLAG = -7316", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error_line);
        open_unit(kOut, dir_.file("w.kif"), true, true);
        ASSERT_EQ(sres(0, "DEFAULT", kOut, "FORMATTED"), 0);
        output_slot()->NWIDTH = 20;
        const std::vector<float> v = counted(9, 3, 1);
        const std::vector<int> refs = {3};
        int nwmax = 9, ierr = 0;
        if (c.more)
            PREM73_R("GCOORD", 9, refs, 1, 1, v, nwmax, ierr);
        else
            PRES73_R("GCOORD", 9, v, nwmax, ierr);
        EXPECT_EQ(ierr, -rc::kFormattedWrite);
        const auto lines = printed();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.error_line), lines.end());
        EXPECT_EQ(printed_has("     Pointer table error. IDGR:GCOORD         1"), c.identification);
        EXPECT_EQ(recio::close(kOut), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kOut, "FORMATTED"), 0);
        restart_print();
    }
}

// More words of an open-ended record that fill the array: a formatted file
// cuts them at the last whole line (the caller goes on from there), an
// unformatted one writes them all, the last group padded with zeros.
TEST_F(Typed, OpenEndedPieceThatFillsTheArray) {
    for (const bool formatted : {true, false}) {
        SCOPED_TRACE(formatted);
        const std::string path = dir_.file(formatted ? "p.kif" : "p.kiu");
        open_unit(kOut, path, formatted, true);
        ASSERT_EQ(sres(0, "DEFAULT", kOut, kind(formatted)), 0);
        ASSERT_EQ(put_r("GCOORD", counted(5, 3, 1)), 0);
        std::vector<float> v(10);
        for (int j = 0; j < 10; ++j) v[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
        const std::vector<int> refs = {3};
        int nwmax = 10, ierr = 0;
        PREM73_R("GCOORD", 10, refs, 1, 6, v, nwmax, ierr);
        EXPECT_EQ(ierr, formatted ? rc::kLongerThanBuffer : 0);
        EXPECT_EQ(nwmax, formatted ? 8 : 10);
        EXPECT_EQ(recio::close(kOut), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kOut, kind(formatted)), 0);
        open_unit(kIn, path, formatted, false);
        ASSERT_EQ(sres(kIn, kind(formatted), 0, "DEFAULT"), 0);
        std::vector<float> r(32);
        FixedText name(8);
        int nw = 0;
        nwmax = 32;
        GREC73_R(name, nw, r, nwmax, ierr);
        EXPECT_EQ(nw, formatted ? 13 : 17);
        EXPECT_EQ(r[12], 8.0f);
        if (!formatted) {
            EXPECT_EQ(r[14], 10.0f);
        }
        EXPECT_EQ(recio::close(kIn), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kIn, kind(formatted)), 0);
        seqif::reset_seq_io();
    }
}

TEST_F(Typed, TracesOfTheWriters) {
    open_unit(kOut, dir_.file("t.kiu"), false, true);
    ASSERT_EQ(sres(0, "DEFAULT", kOut, "UNFORMATTED", 3), 0);
    ASSERT_EQ(put_r("IRECSIZE", {4, 16, 0, 0}), 0);
    ASSERT_EQ(put_r("HIERARCH", counted(30, 1, 1)), 0);
    EXPECT_TRUE(printed_has("     PRES73, IDGR: HIERARCH      30"));
    EXPECT_TRUE(printed_has("     PRES73, IDGR: HIERARCH       5      20      16"));
    EXPECT_TRUE(printed_has("     PRES73, IDGR: HIERARCH      21      30      10"));
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

TEST_F(TypedBase, TraceOfTheWordsReadFromAPosition) {
    ASSERT_EQ(put_r("HIERARCH", counted(12, 2, 1)), 0);
    result_files().IPRSW = 4;
    const std::vector<int> refs = {2};
    std::vector<float> v(16);
    int nw = 0, nwmax = 16, ierr = 0;
    GREM73_R("HIERARCH", nw, refs, 1, 3, v, nwmax, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(nw, 10);
    EXPECT_TRUE(printed_has(std::string(19, ' ') + "HIERARCH      -1       0       1       2"));
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// On an unformatted file the head of an open-ended record is in the typed
// member's own precision, its lines in the file's.
TEST_F(Typed, OpenEndedHeadInTheCallersPrecision) {
    struct Case {
        bool dbl;
        int width;
        std::uint32_t head_bytes, line_bytes;
    };
    const std::vector<Case> cases = {
        {false, 24, 24, 40}, {true, 16, 40, 24}, {false, 16, 24, 24}, {true, 24, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dbl << " " << c.width);
        const std::string path = dir_.file("h.kiu");
        open_unit(kOut, path, false, true);
        ASSERT_EQ(sres(0, "DEFAULT", kOut, "UNFORMATTED"), 0);
        output_slot()->NWIDTH = c.width;
        const std::vector<float> v = counted(9, 3, 1);
        ASSERT_EQ(c.dbl ? put_d("GCOORD", std::vector<double>(v.begin(), v.end())) : put_r("GCOORD", v), 0);
        EXPECT_EQ(recio::close(kOut), 0);
        ASSERT_EQ(sres(0, "DEFAULT", -kOut, "UNFORMATTED"), 0);
        const std::string bytes = test::read_file(path);
        ASSERT_EQ(bytes.size(), 16 + c.head_bytes + c.line_bytes);
        std::uint32_t head = 0, line = 0;
        std::memcpy(&head, bytes.data(), 4);
        std::memcpy(&line, bytes.data() + 8 + c.head_bytes, 4);
        EXPECT_EQ(head, c.head_bytes);
        EXPECT_EQ(line, c.line_bytes);
    }
}

TEST_F(TypedBase, PutsInterleavedWithReadsSeeTheCountsAtEveryStep) {
    // A table on the file filled record by record, out of order and past its
    // room, with the group's counts and records read between the puts: every
    // read sees each record put so far and the counts as they stand, and the
    // table closed and taken up again, and the file closed and opened again,
    // hold the same.
    ASSERT_EQ(put_r("HIERARCH", counted(6, 1, 1)), 0);
    ASSERT_EQ(put_r("HIERARCH", counted(7, 2, 1)), 0);
    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    std::vector<int> order;
    for (int ref = 3; ref <= 40; ++ref) order.push_back(ref);
    for (const int ref : {60, 50, 41, 49, 45, 70, 61}) order.push_back(ref);
    const auto record = [](int ref) {
        return counted(4 + ref % 9, static_cast<float>(ref), 0.25f * static_cast<float>(ref));
    };
    struct Counts {
        Word nwtab, nwall;
    };
    const auto counts = [] {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73("HIERARCH", ind, nref, irec, ierr);
        EXPECT_GT(ind, 0);
        EXPECT_EQ(nref, 1);
        if (ind <= 0) return Counts{-1, -1};
        const PointerTableHeader& h = header_at(ind);
        return Counts{h.NWTAB, h.NWALL};
    };
    const auto got = [](int ref) {
        std::vector<float> v(32, -9.0f);
        const std::vector<int> refs = {ref};
        int nw = 0, nwmax = 32, ierr = 0;
        GREM73_R("HIERARCH", nw, refs, 1, 1, v, nwmax, ierr);
        if (ierr != 0) return std::vector<float>{static_cast<float>(-ierr)};
        return std::vector<float>(v.begin(), v.begin() + nw);
    };
    std::map<int, std::vector<float>> stored = {{1, counted(6, 1, 1)}, {2, counted(7, 2, 1)}};
    const auto all_there = [&] {
        for (const auto& [ref, want] : stored) EXPECT_EQ(got(ref), want) << ref;
    };
    Word highest = 2;
    for (const int ref : order) {
        const int st = put_r("HIERARCH", record(ref));
        ASSERT_TRUE(st == 0 || st == rc::kOutsideTable) << ref << " " << st;
        stored[ref] = record(ref);
        highest = std::max<Word>(highest, ref);
        const Counts c = counts();
        EXPECT_EQ(c.nwtab, highest) << ref;
        EXPECT_GE(c.nwall, highest) << ref;
        EXPECT_EQ(got(ref), record(ref)) << ref;
        if (ref % 8 == 0 || ref > 40) all_there();
    }
    const Counts before = counts();
    EXPECT_EQ(before.nwtab, 70);
    // The table closed and taken up again: the counts and records stay.
    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    const Counts again = counts();
    EXPECT_EQ(again.nwtab, before.nwtab);
    EXPECT_EQ(again.nwall, before.nwall);
    all_there();
    // The file closed and opened again: the counts on it are the last ones.
    ASSERT_EQ(PSEL73(1), 0);
    ASSERT_EQ(CLOS73(1), 0);
    FixedText status(8, "OLD");
    OPEN73(1, dir_.path().string() + "/", "R1", ".KIN", status);
    ASSERT_EQ(status.trimmed(), "RESULTS");
    ASSERT_EQ(sres(1, "KULMEX", 1, "KULMEX"), 0);
    int iref = 1, ierr = 0;
    CSEL73(iref, ierr);
    ASSERT_EQ(ierr, 0);
    const Counts after = counts();
    EXPECT_EQ(after.nwtab, before.nwtab);
    EXPECT_EQ(after.nwall, before.nwall);
    all_there();
    // A put after it: the counts go on from where they stood.
    ASSERT_EQ(put_r("HIERARCH", record(71)) >= 0, true);
    EXPECT_EQ(counts().nwtab, 71);
    EXPECT_EQ(got(71), record(71));
}

// ---- The counts of a table held back during a run of puts ----------------------

// A table on the file of one reference value and the header record's index
// block as it stands on the file, read straight through the data store
// (past anything the result data library holds back).
class HeldCounts : public TypedBase {
protected:
    void SetUp() override {
        TypedBase::SetUp();
        for (const char* name : {"HIERARCH", "GNODES"}) {
            ASSERT_EQ(put_r(name, counted(6, 1, 1)), 0);
            ASSERT_EQ(PTCL73(name), 0);
        }
    }
    static const PointerTableHeader& header(std::string_view name) {
        int ind = 0, nref = 0, irec = 0, ierr = 0;
        IDGR73(name, ind, nref, irec, ierr);
        EXPECT_GT(ind, 0);
        return header_at(ind);
    }
    static std::vector<Word> block_on_file(Word f, Word addr, std::size_t n) {
        std::vector<Word> w(n, -1);
        Word ip = addr + 3;
        MARI02(f, ip, static_cast<Word>(n), w);
        EXPECT_GE(dhs_error(), 0);
        return w;
    }
    // Puts of HIERARCH raising its count from 2 to LAST, then GNODES's
    // count raised once: both headers' blocks held or written by then.
    static void run_of_puts(int last) {
        for (int ref = 2; ref <= last; ++ref)
            ASSERT_EQ(put_r("HIERARCH", counted(5, static_cast<float>(ref), 1)) >= 0, true);
    }
};

// Every route by which anything may look at the header record on the file
// after a run of puts finds the counts the puts left: the end of a command,
// a flush of the file, the table given up for another, the layout of a
// table, and the file closed by the data store itself or by CLOS73 (then
// read from the file opened again).
TEST_F(HeldCounts, TheFileHoldsTheCountsAfterARunOfPutsByEveryRoute) {
    struct Route {
        const char* what;
        std::function<void()> then;
        bool closes;
    };
    const std::vector<Route> routes = {
        {"end of a command", [] { ASSERT_EQ(put_back_table_counts(), 0); }, false},
        {"flush of the file", [] { FLSH02(1); }, false},
        {"put into another table", [] { ASSERT_EQ(put_r("GNODES", counted(5, 1, 1)), rc::kAlreadyEstablished); },
         false},
        {"new table laid out", [] { ASSERT_EQ(PTAB73("GCOORD", std::vector<int>{5}, 1), 0); }, false},
        {"PHED73 of another table",
         [] {
             int ind = 0, nref = 0, irec = 0, ierr = 0;
             IDGR73("GNODES", ind, nref, irec, ierr);
             ASSERT_EQ(PHED73("GNODES", ind, nref), 0);
         },
         false},
        {"data store close", [] { MACL02(1); }, true},
        {"CLOS73", [] { ASSERT_EQ(CLOS73(1), 0); }, true},
    };
    for (std::size_t k = 0; k < routes.size(); ++k) {
        SCOPED_TRACE(routes[k].what);
        if (k > 0) {
            // A fresh file for each route.
            ASSERT_EQ(CLOS73(1), 0);
            FixedText st(8, "NEW");
            OPEN73(1, dir_.path().string() + "/", "R" + std::to_string(k + 1), ".KIN", st);
            ASSERT_EQ(st, "EMPTY");
            ASSERT_EQ(sres(1, "KULMEX", 1, "KULMEX"), 0);
            for (const char* name : {"HIERARCH", "GNODES"}) {
                ASSERT_EQ(put_r(name, counted(6, 1, 1)), 0);
                ASSERT_EQ(PTCL73(name), 0);
            }
        }
        run_of_puts(30);
        const PointerTableHeader h = header("HIERARCH");
        ASSERT_EQ(h.NWTAB, 30);
        const std::vector<Word> want = rd::header_block(h);
        routes[k].then();
        ASSERT_GE(dhs_error(), 0);
        if (!routes[k].closes) {
            EXPECT_EQ(block_on_file(h.IFTAB, h.IHDADR, want.size()), want);
            continue;
        }
        // Opened again as another data file (no superelement was saved on
        // it: no results data base to select), read as it is.
        FixedText st(8, "OLD");
        OPEN73(2, dir_.path().string() + "/", "R" + std::to_string(k + 1), ".KIN", st);
        ASSERT_EQ(st, "EMPTY");
        ASSERT_GE(md_written_length(2), h.IHDADR + 3 + static_cast<Word>(want.size()));
        EXPECT_EQ(block_on_file(2, h.IHDADR, want.size()), want);
        MACL02(2);
        // Back to a file the next route (and the fixture) may close.
        ASSERT_EQ(CLOS73(1), 0);
        FixedText again(8, "NEW");
        OPEN73(1, dir_.path().string() + "/", "X" + std::to_string(k + 1), ".KIN", again);
        ASSERT_EQ(sres(1, "KULMEX", 1, "KULMEX"), 0);
    }
}

// A put that fails part way (its record does not fit within the file's
// limit) after the puts before raised the counts: the counts they and it
// raised are on the file all the same, as each put wrote them before, and
// the data store's flag still tells of the failure.
TEST_F(HeldCounts, AFailedPutLeavesTheCountsOnTheFile) {
    run_of_puts(20);
    const Word cap = md_capacity(1);
    set_md_capacity(1, md_written_length(1) + 8);
    const int st = put_r("HIERARCH", counted(4000, 21, 1));
    EXPECT_LT(st, 0);
    EXPECT_LT(dhs_error(), 0);
    (void)take_dhs_error();
    set_md_capacity(1, cap);
    const PointerTableHeader& h = header("HIERARCH");
    EXPECT_EQ(h.NWTAB, 21);
    const std::vector<Word> want = rd::header_block(h);
    EXPECT_EQ(block_on_file(h.IFTAB, h.IHDADR, want.size()), want);
    // The puts go on from there.
    EXPECT_GE(put_r("HIERARCH", counted(5, 22, 1)), 0);
    ASSERT_EQ(put_back_table_counts(), 0);
    EXPECT_EQ(block_on_file(h.IFTAB, h.IHDADR, want.size()), rd::header_block(header("HIERARCH")));
}

// With the data store's trace on, each put writes its counts at once, as
// the trace shows every transfer when it is asked for.
TEST_F(HeldCounts, TracedTransfersAreNotHeldBack) {
    run_of_puts(5);
    ASSERT_EQ(put_back_table_counts(), 0);
    const PointerTableHeader& h = header("HIERARCH");
    DhsSwitches sw = dhs_switches();
    sw.md = 1;
    set_dhs_switches(sw);
    ASSERT_EQ(put_r("HIERARCH", counted(5, 6, 1)) >= 0, true);
    sw.md = 0;
    set_dhs_switches(sw);
    EXPECT_FALSE(take_held_words());
    EXPECT_EQ(block_on_file(h.IFTAB, h.IHDADR, 5), rd::header_block(h));
}

// The trace turned on while counts are held: the first traced put shows the
// same transfers as every traced put after it (the block it writes covers
// the one held, which is not written on its own).
TEST_F(HeldCounts, TheTraceTurnedOnMidRunShowsEachPutsTransfersAlone) {
    run_of_puts(5);
    DhsSwitches sw = dhs_switches();
    sw.md = 2;
    set_dhs_switches(sw);
    const auto traced_writes = [&](int ref) {
        restart_print();
        EXPECT_EQ(put_r("HIERARCH", counted(5, static_cast<float>(ref), 1)) >= 0, true);
        const std::vector<std::string> lines = printed();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("ENTERING MAWI02") != std::string::npos; });
    };
    const auto first = traced_writes(6);
    const auto next = traced_writes(7);
    sw.md = 0;
    set_dhs_switches(sw);
    EXPECT_GT(next, 0);
    EXPECT_EQ(first, next);
    const PointerTableHeader& h = header("HIERARCH");
    EXPECT_EQ(block_on_file(h.IFTAB, h.IHDADR, 5), rd::header_block(h));
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// A value that is no finite number never reaches a data base: each put
// road refuses its record whole, naming the record and the word, and the
// records around it stand. Words of packed text are bit patterns and pass.
TEST_F(TypedBase, ValuesThatAreNotNumbersAreRefusedOnEveryPutRoad) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* road;
        std::function<int()> put;
        int ierr;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"single", [&] { return put_r("HIERARCH", {4, 2, nan, 7}); }, -rc::kValueNotFinite,
         "     Value is not a finite number. IDGR:HIERARCH WORD:       3"},
        {"double", [&] { return put_d("HIERARCH", {4, 3, 1, -static_cast<double>(inf)}); }, -rc::kValueNotFinite,
         "     Value is not a finite number. IDGR:HIERARCH WORD:       4"},
        {"double beyond single", [&] { return put_d("HIERARCH", {4, 4, 1e39, 1}); }, -rc::kAddressableWrite,
         "     Value beyond single precision for the table of IDGR:HIERARCH"},
        {"more words", [&] {
             const std::vector<float> more = {8, inf};
             int nwmax = 2, ierr = 0;
             PREM73_R("HIERARCH", 4, std::array<int, 1>{1}, 1, 3, more, nwmax, ierr);
             return ierr;
         }, -rc::kValueNotFinite, "     Value is not a finite number. IDGR:HIERARCH WORD:       4"},
        {"run", [&] {
             const std::vector<std::vector<float>> recs = {{5, 2, 1, 1, 1}, {5, 3, 1, nan, 1}};
             std::vector<float> w;
             std::vector<std::uint32_t> at = {0};
             for (const auto& r : recs) {
                 w.insert(w.end(), r.begin(), r.end());
                 at.push_back(static_cast<std::uint32_t>(w.size()));
             }
             const PutRunOutcome o = put_record_run("GCOORD", w, at, 8);
             // The run puts what it may, never the record with no number:
             // that is left to its single put, which refuses it.
             if (o.put > 1 || o.status != 0) return 1;
             int st = 0;
             for (std::size_t k = static_cast<std::size_t>(o.put); k < recs.size(); ++k) st = put_r("GCOORD", recs[k]);
             return st;
         }, -rc::kValueNotFinite, "     Value is not a finite number. IDGR:GCOORD   WORD:       4"},
    };
    ASSERT_EQ(put_r("HIERARCH", {4, 1, 1, 1}), 0);
    const std::array<int, 1> extent{10};
    ASSERT_GE(PTAB73("GCOORD", extent, 20), 0);
    ASSERT_EQ(put_r("GCOORD", {5, 1, 0, 0, 0}), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(c.put(), c.ierr) << c.road;
        EXPECT_TRUE(printed_has(c.printed)) << c.road;
    }
    // A text record whose packed words read as a NaN is stored as it is.
    std::vector<float> text = {6, 1, 1, 1, 0, 0};
    std::memcpy(&text[5], "\xff\xff\xff\xff", 4);
    EXPECT_EQ(put_r("TEXT", text), 0);

    ASSERT_EQ(PTCL73("HIERARCH"), 0);
    FixedText name(8, "HIERARCH");
    std::vector<float> r(8);
    int nw = 0, nwmax = 8, ierr = 0;
    std::vector<int> refs;
    for (;;) {
        GREC73_R(name, nw, r, nwmax, ierr);
        if (ierr != 0) break;
        for (int k = 0; k < nw; ++k) EXPECT_TRUE(std::isfinite(r[static_cast<std::size_t>(k)])) << r[1];
        refs.push_back(static_cast<int>(r[1]));
    }
    // Record 1 whole: its word 4 was not replaced.
    EXPECT_EQ(refs, (std::vector<int>{1}));
    ASSERT_EQ(PTCL73("GCOORD"), 0);
    ASSERT_EQ(SFIR73("GCOORD", 0), 0);
    FixedText coord(8, "GCOORD");
    refs.clear();
    for (;;) {
        nwmax = 8;
        GREC73_R(coord, nw, r, nwmax, ierr);
        if (ierr != 0) break;
        for (int k = 0; k < nw; ++k) EXPECT_TRUE(std::isfinite(r[static_cast<std::size_t>(k)])) << r[1];
        refs.push_back(static_cast<int>(r[1]));
    }
    EXPECT_EQ(refs, (std::vector<int>{1, 2})) << ierr;
}

}  // namespace
}  // namespace brx::rdtest
