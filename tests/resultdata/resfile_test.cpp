// Selection, opening and closing of results files.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <utility>
#include <vector>

#include "datastore/datastore.h"
#include "resultdata/internal/files.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

// Selects results files by unit number and opens or closes them by name, then reads the slot table
// back to see what each call left there. The selection calls fill and free entries of
// `result_files()`, where `ICURIN` and `ICUROT` mark the current input and output; `input_slot()`
// and `output_slot()` are read after them. That table lasts from one call to the next, so the
// statements of a test depend on their order. Tests on the second fixture work with real files in
// a temporary folder, which must be opened before records are written, saved and fetched.
class Sres73 : public RdTest {
protected:
    // Takes the numbers by value, so whatever SRES73 answers in them is lost; a test that needs
    // them calls SRES73 itself. `ierr` starts at -1 so that a call that never sets it can't pass
    // for a 0.
    int sres(int in, std::string_view kin, int out, std::string_view kout, int iprint = 0) {
        int ierr = -1;
        SRES73(in, kin, out, kout, iprint, ierr);
        return ierr;
    }
    // Counts entries rather than selections: a file that is both input and output counts once.
    static int used_slots() {
        int n = 0;
        for (const auto& s : result_files().slots) n += s.is_free() ? 0 : 1;
        return n;
    }
};

TEST_F(Sres73, SequentialKindsAndTheirSlots) {
    EXPECT_EQ(sres(21, "FORMATTED", 22, "UNFORMATTED"), 0);
    ASSERT_NE(input_slot(), nullptr);
    ASSERT_NE(output_slot(), nullptr);
    EXPECT_EQ(input_slot()->IFNUM, 21);
    EXPECT_TRUE(input_slot()->is_formatted());
    EXPECT_EQ(output_slot()->IRECSZ, 1024);
    EXPECT_EQ(output_slot()->ISEREF, -1);
    EXPECT_EQ(used_slots(), 2);
    // CURRENT answers the numbers; DEFAULT keeps the selection.
    int in = 0, out = 0, ierr = 0;
    SRES73(in, "CURRENT", out, "CURRENT", 0, ierr);
    EXPECT_EQ(in, 21);
    EXPECT_EQ(out, 22);
    EXPECT_EQ(sres(0, "DEFAULT", 0, "DEFAULT"), 0);
    EXPECT_EQ(output_file_number(), 22);
    // A negative number releases the entry; the output part still runs.
    EXPECT_EQ(sres(-21, "FORMATTED", 23, "FORMATTED"), 0);
    EXPECT_EQ(result_files().ICURIN, 0);
    EXPECT_EQ(output_file_number(), 23);
    // Still two: the entry of 21 is gone, 22 keeps its entry though it is no longer the current
    // output, and 23 has taken a new one (2 - 1 + 1).
    EXPECT_EQ(used_slots(), 2);
}

TEST_F(Sres73, ReleasingOneFileAsInputAndOutput) {
    EXPECT_EQ(sres(21, "FORMATTED", 21, "FORMATTED"), 0);
    EXPECT_EQ(used_slots(), 1);
    // Both halves name the same entry, so the output half meets one that the input half has
    // already released. It must still answer 0, and both current markers must end at 0.
    EXPECT_EQ(sres(-21, "FORMATTED", -21, "FORMATTED"), 0);
    EXPECT_EQ(used_slots(), 0);
    EXPECT_EQ(result_files().ICURIN, 0);
    EXPECT_EQ(result_files().ICUROT, 0);
}

TEST_F(Sres73, DefinitionRecordsOnSequentialOutput) {
    const std::string f = dir_.file("out.kif");
    // PTAB73 really writes, so unit 23 needs an open file behind it; the selections above get by
    // with numbers alone.
    ASSERT_EQ(recio::open(23, {.file = f, .status = recio::OpenStatus::Replace}), 0);
    EXPECT_EQ(sres(0, "DEFAULT", 23, "FORMATTED"), 0);
    const std::array<int, 3> itab = {100, 0, 0};
    EXPECT_EQ(PTAB73("GNODE", itab, 101), 0);     // in the name table: nothing
    EXPECT_EQ(PTAB73("MYGROUP", itab, 1), 0);     // not there: the record
    EXPECT_EQ(output_slot()->NWIDTH, 16);
    // The third argument lands in word 2 of the record, and 24.16 in word 4. The name is in the
    // table as before, yet 231 makes the call write and moves the width to 24.
    EXPECT_EQ(PTAB73("GNODE", itab, 231), 0);     // double precision
    EXPECT_EQ(output_slot()->NWIDTH, 24);
    EXPECT_EQ(recio::close(23), 0);
    const auto lines = test::read_lines(f);
    // Three calls give 0 + 1 + 2 lines. The GNODE line itself is still in 16-column fields; the
    // FORMAT24 line that announces the wider ones comes after it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "MYGROUP  -4.00000000E+00  1.00000000E+00  1.00000000E+02  0.00000000E+00");
    EXPECT_EQ(lines[1], "GNODE    -4.00000000E+00  2.31000000E+02  1.00000000E+02  2.41600000E+01");
    EXPECT_EQ(lines[2], "FORMAT24            2.00           24.16");
}

TEST_F(Sres73, EleventhFileFindsNoSlot) {
    // Each number serves as input and output and so costs one slot; ten numbers fill ten slots.
    for (int u = 1; u <= 10; ++u) ASSERT_EQ(sres(20 + u, "FORMATTED", 20 + u, "FORMATTED"), 0);
    EXPECT_EQ(used_slots(), 10);
    EXPECT_EQ(sres(99, "FORMATTED", 30, "FORMATTED", 1), 7399);
    EXPECT_TRUE(printed_has("     MD-file:   99 is empty."));
    // The refused 99 doesn't disturb the input chosen before it: 30 is left from the last round of
    // the loop.
    EXPECT_EQ(input_file_number(), 30);
    // Nothing new is asked for here, yet the answer is 7399 and not the 0 that DEFAULT gives in
    // the first test, where two slots were in use.
    EXPECT_EQ(sres(0, "DEFAULT", 0, "DEFAULT"), 7399);
}

TEST_F(Sres73, PrintSwitchThreeTracesEntry) {
    EXPECT_EQ(sres(21, "FORMATTED", 22, "FORMATTED", 3), 0);
    EXPECT_TRUE(printed_has("     Input  result file is FORMATTED Fortran unit  21"));
    EXPECT_TRUE(printed_has("     Output result file is FORMATTED Fortran unit  22"));
    EXPECT_TRUE(printed_has(" Printswitch   3"));
}

class OpenClose : public RdTest {
protected:
    // The base set-up runs first. `prefix_` ends in a slash because OPEN73 gets folder, name and
    // extension as separate pieces: prefix, "R1" and ".KIN".
    void SetUp() override {
        RdTest::SetUp();
        ASSERT_EQ(start(30, 4), 0);
        prefix_ = dir_.path().string() + "/";
    }
    // The status field works both ways: it carries NEW, READ or OLD in and comes back with EMPTY,
    // RESULTS or ERROR. Trimming takes off the blanks of the 8-character field so that plain words
    // can be compared.
    std::string open(int f, std::string_view name, std::string_view status) {
        FixedText st(8, status);
        OPEN73(f, prefix_, name, ".KIN", st);
        return std::string(st.trimmed());
    }
    std::string prefix_;
};

TEST_F(OpenClose, NewFileIsEmptyOutputAndReopensEmpty) {
    EXPECT_EQ(open(1, "R1", "NEW"), "EMPTY");
    ASSERT_NE(output_slot(), nullptr);
    EXPECT_TRUE(output_slot()->is_kulmex());
    EXPECT_EQ(output_file_number(), 1);
    EXPECT_EQ(result_files().ICDPT, 7);
    EXPECT_EQ(CLOS73(1), 0);
    // After the close `output_slot()` still points at an entry, but a free one, so a pointer that
    // isn't null doesn't prove that a file is selected.
    EXPECT_TRUE(output_slot()->is_free());
    EXPECT_FALSE(md_file_open(1));
    // A file without a results data base never answers RESULTS.
    EXPECT_EQ(open(1, "R1", "READ"), "EMPTY");
    // READ makes the file the current input, where NEW made it the current output.
    EXPECT_EQ(input_file_number(), 1);
    EXPECT_EQ(CLOS73(1), 0);
    EXPECT_EQ(open(1, "R1", "OLD"), "EMPTY");
    EXPECT_TRUE(printed_has(" Warning from OPEN73: Old file is empty."));
    EXPECT_EQ(CLOS73(1), 0);
}

TEST_F(OpenClose, KulmexInputWithoutResultsIsSelectedWith7341) {
    EXPECT_EQ(open(1, "R1", "NEW"), "EMPTY");
    // The -1 releases the entry without closing the file: number 1 is selected again below with no
    // OPEN73 in between.
    int in = 0, out = -1, ierr = 0;
    SRES73(in, "DEFAULT", out, "KULMEX", 0, ierr);  // forget the entry
    EXPECT_EQ(result_files().ICUROT, 0);
    in = 1;
    out = 1;
    // 7341 comes with the selection made, not refused: both markers point at the same entry
    // afterwards. The same call again finds that entry in place and answers 0.
    SRES73(in, "KULMEX", out, "KULMEX", 1, ierr);
    EXPECT_EQ(ierr, 7341);
    EXPECT_EQ(result_files().ICURIN, result_files().ICUROT);
    SRES73(in, "KULMEX", out, "KULMEX", 0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(CLOS73(1), 0);
}

TEST_F(OpenClose, IllegalFileNumberAndMissingFile) {
    // 5 is just past the 4 given to `start()` in the set-up.
    EXPECT_EQ(open(5, "R1", "NEW"), "ERROR");
    EXPECT_TRUE(printed_has(" Illegal MD-file number=    5"));
    EXPECT_EQ(open(1, "NOFILE", "OLD"), "ERROR");
    EXPECT_TRUE(printed_has(" Error from OPEN73: Could not open file."));
    // A failed open must leave no error standing in the data store, or a later check of
    // `dhs_error()` would report this one.
    EXPECT_EQ(dhs_error(), 0);
}

TEST_F(OpenClose, CorruptHeadIsRefused) {
    test::write_file(prefix_ + "BAD.KIN", std::string(4096, 'x'));
    EXPECT_EQ(open(1, "BAD", "READ"), "ERROR");
    EXPECT_TRUE(printed_has(" Error from OPEN73: Could not open file."));
    EXPECT_EQ(dhs_error(), 0);
    // A refused file keeps its bytes; opening must not write a new head over it.
    EXPECT_EQ(test::read_file(prefix_ + "BAD.KIN"), std::string(4096, 'x'));
}

// A file opened under a number takes the place of the file that number
// stood for before, also when a writer closed that one itself: nothing of
// it (its file slot, the superelement saved on it, its data groups) is
// taken for the new file, whose records and tables are its own.
TEST_F(OpenClose, AFileOpenedUnderANumberForgetsTheFileBefore) {
    // Writes one GNODE record whose last word `x` tells the two files apart, then saves it under
    // superelement 1, the reference that CSEL73 asks for below.
    const auto write_and_save = [](float x) {
        const std::vector<float> g{5, 1, 1, 6, x};
        int m = 5, e = 0;
        PRES73("GNODE", 5, g, m, e);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(PSEL73(1), 0);
    };
    EXPECT_EQ(open(2, "A", "NEW"), "EMPTY");
    write_and_save(1.0f);
    // CLOS73 would free the entry. This call closes the file underneath it, so what is recorded
    // for A is still there when B is opened under 2.
    MACL02(2);  // as WRITE closes the file it wrote
    ASSERT_EQ(dhs_error(), 0);
    EXPECT_EQ(open(2, "B", "NEW"), "EMPTY");
    ASSERT_NE(output_slot(), nullptr);
    EXPECT_EQ(output_file_number(), 2);
    EXPECT_EQ(output_slot()->ISEREF, -1);
    // Entries are numbered from 1, hence the inclusive end.
    for (Word j = 1; j <= data_group_count(); ++j) EXPECT_NE(data_group_entry(j).file, 2) << data_group_entry(j).name;
    write_and_save(2.0f);
    EXPECT_FALSE(printed_has("Pointer table is empty or corrupted"));
    EXPECT_EQ(CLOS73(2), 0);
    // Each file holds its own record.
    for (const auto& [name, x] : {std::pair<const char*, float>{"A", 1.0f}, {"B", 2.0f}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(2, name, "READ"), "RESULTS");
        int ref = 1, ierr = 0;
        // The superelement is fetched before the record, because the record was saved under it.
        CSEL73(ref, ierr);
        EXPECT_EQ(ierr, 0);
        std::vector<float> v(8, 0.0f);
        int nw = 0;
        const std::array<int, 1> key = {1};
        GRES73("GNODE", nw, key, 1, v, 8, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(v[4], x);
        EXPECT_EQ(CLOS73(2), 0);
    }
}

}  // namespace
}  // namespace brx::rdtest

namespace brx::rdtest {
namespace {

// The direct-access kind is KULMEX padded with blanks or NULs, nothing else.
TEST(SlotKind, KulmexWhateverThePadding) {
    // The case with NULs gives its length, 9, because a view made from a plain literal would stop
    // at the first NUL.
    const std::pair<std::string_view, bool> cases[] = {
        {"KULMEX", true},     {"KULMEX     ", true}, {std::string_view("KULMEX\0\0 ", 9), true},
        {"KULMEXX", false},   {"KULMEX  X", false},  {" KULMEX", false},
        {"KULME", false},     {"", false},           {"UNFORMATTED", false}};
    for (const auto& [kind, want] : cases) {
        ResultFileSlot s;
        // The kind is tried in two widths: first in the field as the slot has it, then in one
        // exactly as long as the text, where no padding follows the name.
        s.CFKIND.assign(kind);
        EXPECT_EQ(s.is_kulmex(), want) << '"' << kind << '"';
        s.CFKIND = FixedText(kind.size(), kind);
        EXPECT_EQ(s.is_kulmex(), want) << '"' << kind << "\" at its own width";
    }
}

}  // namespace
}  // namespace brx::rdtest
