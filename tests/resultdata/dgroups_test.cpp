// Data group name table, identification for reading, status texts.
#include <gtest/gtest.h>

#include <set>

#include "resultdata/dgroups.h"
#include "resultdata/resfile.h"
#include "resultdata/internal/files.h"
#include "resultdata/internal/state.h"
#include "tests/resultdata/rd_fixture.h"

namespace brx::rdtest {
namespace {

TEST(DataGroupNameTable, PositionsAndCodes) {
    const auto& t = data_group_name_table();
    int used = 0;
    std::set<int> unused;
    for (int i = 0; i < kNameTableSize; ++i) {
        if (t[static_cast<std::size_t>(i)].name.empty()) {
            unused.insert(i + 1);
            EXPECT_EQ(t[static_cast<std::size_t>(i)].code, 0);
        } else {
            ++used;
            EXPECT_EQ(t[static_cast<std::size_t>(i)].name.size(), 8u);
        }
    }
    EXPECT_EQ(used, 140);
    for (int p : {44, 57, 89, 110, 116, 120, 125, 130, 145, 150, 154, 160, 162, 170, 176, 180, 183, 200})
        EXPECT_TRUE(unused.count(p)) << p;
    struct Case { std::string_view name; int pos; int code; };
    for (const Case c : {Case{"IDENT", 1, 20}, Case{"DATE", 3, 40}, Case{"GNODE", 5, 31}, Case{"BEUSLO", 43, 52},
                         Case{"BEUVLO", 45, 52}, Case{"HIERARCH", 101, 1}, Case{"TDRESREF", 93, 41},
                         Case{"RVFATDAM", 181, 2}, Case{"TDFATDAM", 182, 41}, Case{"W1PANPRE", 171, 1}}) {
        EXPECT_EQ(data_group_position(c.name), c.pos) << c.name;
        EXPECT_EQ(t[static_cast<std::size_t>(c.pos - 1)].code, c.code) << c.name;
    }
    EXPECT_EQ(data_group_position("NOSUCH"), 0);
}

class Identify : public RdTest {
protected:
    // Input slot 1 and output slot 2 of the given kinds and file numbers.
    static ResultFileControl& slots(std::string_view in_kind, Word in_file, std::string_view out_kind, Word out_file) {
        ResultFileControl& rf = result_files();
        rf.slots[0].IFNUM = in_file;
        rf.slots[0].CFKIND = in_kind;
        rf.slots[1].IFNUM = out_file;
        rf.slots[1].CFKIND = out_kind;
        rf.ICURIN = 1;
        rf.ICUROT = 2;
        return rf;
    }
    // Directory entry J named NAME on file F with table code CODE.
    static void entry(Word j, std::string_view name, Word f, Word code) {
        ResultFileControl& rf = result_files();
        rf.NGROUP = std::max(rf.NGROUP, j);
        rf.CDGNAM[static_cast<std::size_t>(j)] = name;
        rf.header[static_cast<std::size_t>(j - 1)].IFTAB = f;
        rf.header[static_cast<std::size_t>(j - 1)].NRTAB = code;
    }
};

TEST_F(Identify, NameTableAnswers) {
    struct Case { std::string_view name; int nref, irec, ierr; };
    for (const Case c : {Case{"GNODE", 1, 3, 7309}, Case{"BNLOAD  ", 2, 5, 7309}, Case{"TEXT", 0, 4, 7309},
                         Case{"", 0, 0, 7309}, Case{"XYZ", 0, 0, 7331}}) {
        int ind = -1, nref = -1, irec = -1, ierr = -1;
        IDGR73(c.name, ind, nref, irec, ierr);
        EXPECT_EQ(ind, 0) << c.name;
        EXPECT_EQ(nref, c.nref) << c.name;
        EXPECT_EQ(irec, c.irec) << c.name;
        EXPECT_EQ(ierr, c.ierr) << c.name;
    }
}

TEST_F(Identify, DirectoryEntryOfInputBeforeOutput) {
    ResultFileControl& rf = slots("KULMEX", 1, "KULMEX", 2);
    entry(1, "GNODE", 2, 131);
    entry(3, "GNODE", 1, 231);
    int ind = 0, nref = 0, irec = 0, ierr = -1;
    IDGR73("GNODE", ind, nref, irec, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(ind, 37);  // entry 3
    EXPECT_EQ(nref, 1);
    EXPECT_EQ(irec, 3);
    EXPECT_EQ(rf.IDGLST, 3);
    // Not on the input: the output's entry.
    rf.header[2].IFTAB = 5;
    IDGR73("GNODE", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 1);
}

// Reading a sequential file the look-up of a name keeps what it found for
// the records that follow, until the directory changes: then the first
// entry of the output file holds again.
TEST_F(Identify, RepeatedLookUpFollowsDirectoryChanges) {
    slots("UNFORMATTED", 0, "KULMEX", 2);
    entry(3, "GNODE", 2, 131);
    int ind = 0, nref = 0, irec = 0, ierr = -1;
    for (int k = 0; k < 3; ++k) {
        IDGR73("GNODE", ind, nref, irec, ierr);
        EXPECT_EQ(ind, 37);
    }
    IDGR73("GCOORD", ind, nref, irec, ierr);
    EXPECT_EQ(ierr, rc::kNoPointerTable);
    // An earlier entry of the same name on the output file.
    entry(1, "GNODE", 2, 231);
    directory_changed();
    IDGR73("GNODE", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 1);
    EXPECT_EQ(irec, 3);
    // The entry found goes away.
    clear_entry(1);
    IDGR73("GNODE", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 37);
}

// Names of their full eight characters (as records give them) are answered
// from the look-up before while nothing it stands on changed; a change of
// the output's file, of the slot selected or of the entry is seen at once.
TEST_F(Identify, RepeatedLookUpFollowsTheSlotsAndTheEntry) {
    ResultFileControl& rf = slots("UNFORMATTED", 0, "KULMEX", 2);
    entry(3, "GNODE   ", 2, 131);
    int ind = 0, nref = 0, irec = 0, ierr = -1;
    for (int k = 0; k < 3; ++k) {
        IDGR73("GNODE   ", ind, nref, irec, ierr);
        EXPECT_EQ(ind, 37);
        EXPECT_EQ(irec, 3);
        EXPECT_EQ(ierr, 0);
    }
    rf.IDGLST = 0;
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(rf.IDGLST, 3);
    // Another output file in the same slot.
    slots("UNFORMATTED", 0, "KULMEX", 4);
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(ierr, rc::kNoPointerTable);
    slots("UNFORMATTED", 0, "KULMEX", 2);
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 37);
    // Another slot selected for the output.
    rf.slots[2].IFNUM = 6;
    rf.slots[2].CFKIND = "KULMEX";
    rf.ICUROT = 3;
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 0);
    rf.ICUROT = 2;
    // The entry moved to another file.
    rf.header[2].IFTAB = 7;
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 0);
}

// Writing from a working file (a direct-access input), the look-up of each
// record's name is answered from the one before as well, and always as the
// whole look-up answers it: that tries the entry found last first, so a
// name found more than once follows that entry; a change of the input's
// kind or of the entry's file is seen at once.
TEST_F(Identify, RepeatedLookUpWithADirectAccessInput) {
    ResultFileControl& rf = slots("KULMEX", 1, "UNFORMATTED", 3);
    entry(2, "GNODE   ", 1, 131);
    entry(3, "GNODE   ", 1, 132);
    entry(4, "GCOORD  ", 1, 131);
    int ind = 0, nref = 0, irec = 0, ierr = -1;
    for (int k = 0; k < 3; ++k) {
        IDGR73("GNODE   ", ind, nref, irec, ierr);
        EXPECT_EQ(ind, 19);  // entry 2, the first of that name
        EXPECT_EQ(nref, 1);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(rf.IDGLST, 2);
    }
    // The entry found last is the other one of that name: it is tried first.
    rf.IDGLST = 3;
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 37);
    EXPECT_EQ(nref, 2);
    IDGR73("GCOORD  ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 55);
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 19);
    // The entry moved to another file.
    rf.header[1].IFTAB = 7;
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 37);
    rf.header[1].IFTAB = 1;
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    // The input of the same number no longer a direct-access file (as
    // SRES73 selects it, a change of the directory): no entry of its own.
    rf.slots[0].CFKIND = "UNFORMATTED";
    directory_changed();
    IDGR73("GNODE   ", ind, nref, irec, ierr);
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(ierr, rc::kNoPointerTable);
}

// The put's look-up (IDGW73) likewise: the entry of the output file's
// current superelement, however often it is asked for in a row.
TEST_F(Identify, RepeatedPutLookUpFollowsTheSuperelement) {
    ResultFileControl& rf = slots("UNFORMATTED", 0, "KULMEX", 2);
    rf.slots[1].ISEREF = 1;
    entry(3, "GNODE   ", 2, 131);
    int idx = 0, nref = 0, itype = 0, ierr = -1;
    for (int k = 0; k < 3; ++k) {
        IDGW73("GNODE   ", idx, nref, itype, ierr);
        EXPECT_EQ(idx, 37);
        EXPECT_EQ(itype, 3);
        EXPECT_EQ(ierr, 0);
    }
    // Saved under another superelement: no longer the current one's.
    rf.header[2].IRFTAB = 5;
    IDGW73("GNODE   ", idx, nref, itype, ierr);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(ierr, rc::kNoPointerTable);
    // That superelement selected.
    rf.slots[1].ISEREF = 5;
    IDGW73("GNODE   ", idx, nref, itype, ierr);
    EXPECT_EQ(idx, 37);
    // Another name in between, then the first again.
    entry(4, "GCOORD  ", 2, 131);
    rf.header[3].IRFTAB = 5;
    IDGW73("GCOORD  ", idx, nref, itype, ierr);
    EXPECT_EQ(idx, 55);
    IDGW73("GNODE   ", idx, nref, itype, ierr);
    EXPECT_EQ(idx, 37);
}

// Puts into a few data groups in turn (a node, its coordinates, its
// boundary codes) are answered from the entries found before, always as the
// whole look-up answers: the entry found last first, else the first of the
// name on the output's current superelement.
TEST_F(Identify, PutLookUpsOfGroupsInTurnAnswerAsTheSearch) {
    ResultFileControl& rf = slots("UNFORMATTED", 0, "KULMEX", 2);
    rf.slots[1].ISEREF = 1;
    entry(2, "GNODE   ", 2, 131);
    entry(3, "GNODE   ", 2, 131);
    entry(4, "GCOORD  ", 2, 131);
    entry(5, "BNBCD   ", 2, 131);
    int idx = 0, nref = 0, itype = 0, ierr = -1;
    const auto put = [&](const char* name) {
        IDGW73(name, idx, nref, itype, ierr);
        EXPECT_EQ(ierr, 0) << name;
        return idx;
    };
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(put("GNODE   "), 19);  // entry 2, the first of that name
        EXPECT_EQ(rf.IDGLSW, 2);
        EXPECT_EQ(put("GCOORD  "), 55);
        EXPECT_EQ(rf.IDGLSW, 4);
        EXPECT_EQ(put("BNBCD   "), 73);
        EXPECT_EQ(rf.IDGLSW, 5);
    }
    // The entry found last is the other one of that name: it is the answer
    // while it stays the one found last.
    rf.IDGLSW = 3;
    EXPECT_EQ(put("GNODE   "), 37);
    EXPECT_EQ(put("GNODE   "), 37);
    EXPECT_EQ(put("GCOORD  "), 55);
    EXPECT_EQ(put("GNODE   "), 19);
    EXPECT_EQ(put("BNBCD   "), 73);
    // The first of the name saved under another superelement (a change of
    // the directory): the second one is the current superelement's.
    rf.header[1].IRFTAB = 5;
    directory_changed();
    EXPECT_EQ(put("GNODE   "), 37);
    EXPECT_EQ(put("GCOORD  "), 55);
    EXPECT_EQ(put("GNODE   "), 37);
    rf.header[1].IRFTAB = 0;
    directory_changed();
    EXPECT_EQ(put("GCOORD  "), 55);
    EXPECT_EQ(put("GNODE   "), 19);
}

TEST(ResultCodeTexts, Emsg73) {
    FixedText t(64);
    EMSG73(-7304, t);
    EXPECT_EQ(t.trimmed(), "Data group longer than buffer.");
    EMSG73(7345, t);
    EXPECT_EQ(t.trimmed(), "Specified Reference not found.");
    EMSG73(7320, t);
    EXPECT_EQ(t.trimmed(), "ERROR MESSAGE NOT DEFINED,      7320");
    EXPECT_EQ(t.sub(28, 9), "     7320");
    EMSG73(0, t);
    EXPECT_EQ(t.sub(28, 9), "        0");
    EMSG73(-9999, t);
    EXPECT_EQ(t.sub(28, 9), "    -9999");
    // A text too short for the code keeps the "$" run as it is.
    FixedText shortt(30);
    EMSG73(7320, shortt);
    EXPECT_EQ(shortt.view(), "ERROR MESSAGE NOT DEFINED, $$$");
    FixedText tiny(10);
    EMSG73(7301, tiny);
    EXPECT_EQ(tiny.view(), "End of res");
}

TEST(ResultCodeTexts, EveryCodeHasSixtyCharactersAtMost) {
    for (int c = 7301; c <= 7356; ++c) EXPECT_LE(result_code_text(c).size(), 60u) << c;
    EXPECT_EQ(result_code_text(7399), "ERROR MESSAGE NOT DEFINED, $$$$$$$$$");
}

class Time73Test : public RdTest {};

TEST_F(Time73Test, DifferenceAcrossMidnightIsPositive) {
    reset_resultdata();
    float clock = 86390.0f, cpu = 0, chan = 0;
    // The difference of a start reading late in the day.
    TIME73(clock, cpu, chan, 1);
    EXPECT_GE(clock, 0.0f);
    EXPECT_LT(clock, 86400.0f);
}

TEST_F(Time73Test, PrintsTimeUsedBlock) {
    float clock = 0, cpu = 0, chan = 0;
    TIME73(clock, cpu, chan, 2);
    TIME73(clock, cpu, chan, 3);
    EXPECT_TRUE(printed_has("     REAL-CLOCK TIME:"));
    EXPECT_TRUE(printed_has("     TIME USED  (IN SECONDS)"));
    EXPECT_TRUE(printed_has("             CHANNEL TIME    :"));
    clock = 1.5f;
    cpu = 2.25f;
    TIME73(clock, cpu, chan, -2);
    EXPECT_TRUE(printed_has(std::string(46, ' ') + "CPU Time:      2.25   Clock Time:      1.50   Channel Time:      0.00"));
}

}  // namespace
}  // namespace brx::rdtest
