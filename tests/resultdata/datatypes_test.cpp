/*
 * Checks KIFTYP, which answers what is known of a data type: its class, description, three flags,
 * and the kind, word position and code of its identifier and reference fields. A test asks through
 * call(), which gives KIFTYP an Answer full of marks, so a value left unwritten can be told from
 * one answered. Option 0 looks a name up, 1 starts a walk through the table, 2 steps on, and a
 * negative option answers the current entry again. The walk position and the current entry outlive
 * a call, so the order of calls within a test matters and the fixture resets them around each
 * test. Lookups move the current entry but not the walk.
 */
#include "resultdata/internal/state.h"
#include "resultdata/toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brx {
namespace {

// Every output of one KIFTYP call, the arrays pre-set to marks so that what
// is left as it was shows.
struct Answer {
    FixedText name{8};
    FixedText cls{4, "cccc"};
    FixedText descr{72, "d"};
    // The marks are values the table does not give: counts are 0 or more, positions are -1, 0 or
    // from 2 up, and the statuses seen here are 1, 0, -1 and -4. A mark that is still there after
    // a call therefore means the output was not written.
    int flag1 = -9, flag2 = -9, flag3 = -9, n1 = -9, n2 = -9, n3 = -9, istat = -99;
    std::array<FixedText, 3> idkind{FixedText(4, "mark"), FixedText(4, "mark"), FixedText(4, "mark")};
    std::array<int, 3> idpos{-9, -9, -9}, idcode{-9, -9, -9};
    std::array<FixedText, 6> rfkind{FixedText(4, "mark"), FixedText(4, "mark"), FixedText(4, "mark"),
                                    FixedText(4, "mark"), FixedText(4, "mark"), FixedText(4, "mark")};
    std::array<int, 6> rfpos{-9, -9, -9, -9, -9, -9}, rfcode{-9, -9, -9, -9, -9, -9};

    // The identifier and reference fields as "KIND:pos:code".
    std::vector<std::string> ids() const { return triples(idkind, idpos, idcode, n1 + n2); }
    // The n3 reference fields have arrays of their own, counted from index 0, while the n1 and n2
    // identifier fields share one set of arrays and are read as a single list of n1 + n2.
    std::vector<std::string> refs() const { return triples(rfkind, rfpos, rfcode, n3); }

    // Writes the first N fields as text, so that a failed comparison shows the whole field. A kind
    // of four NULs becomes "(empty)" and position -1 becomes "list"; SECT at -1 with code 3 gives
    // "SECT:list:3". The loop is also bounded by the array size, and counts still at their marks
    // (-9 + -9 = -18) give an empty list.
    template <std::size_t N>
    static std::vector<std::string> triples(const std::array<FixedText, N>& k, const std::array<int, N>& p,
                                            const std::array<int, N>& c, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n && i < static_cast<int>(N); ++i) {
            const std::string kind = k[i].view() == std::string(4, '\0') ? "(empty)" : k[i].str();
            out.push_back(kind + ":" + (p[i] == -1 ? "list" : std::to_string(p[i])) + ":" + std::to_string(c[i]));
        }
        return out;
    }
};

Answer call(int option, std::string_view name = {}) {
    Answer a;
    // The field is at least 8 wide and grows with the name. "GNODE   X" keeps its ninth character;
    // cut to 8 it would be GNODE and the lookup would succeed.
    a.name = FixedText(std::max<std::size_t>(8, name.size()), name);  // a longer name is never cut here
    KIFTYP(option, a.name, a.cls, a.descr, a.flag1, a.flag2, a.flag3, a.n1, a.n2, a.n3, a.idkind, a.idpos, a.idcode,
           a.rfkind, a.rfpos, a.rfcode, a.istat);
    return a;
}

class DataTypeTable : public ::testing::Test {
protected:
    // KIFTYP remembers its walk position and current entry from call to call. Without the reset a
    // test would start wherever the one before it stopped; the reset afterwards does the same for
    // tests outside this fixture.
    void SetUp() override { reset_resultdata(); }
    void TearDown() override { reset_resultdata(); }

    // The whole table by a walk: option 1, then option 2 until IEND.
    static std::vector<Answer> walk() {
        // IEND is the entry that answers istat 1 and so ends the loop, and it is kept as the last
        // element. Steps past the end of the table answer 0 again, so the limit of 400 is what
        // stops the loop should IEND not turn up. The walk is left standing on IEND, from where a
        // test can step further.
        std::vector<Answer> out{call(1)};
        while (out.back().istat == 0 && out.size() < 400) out.push_back(call(2));
        return out;
    }
};

TEST_F(DataTypeTable, FirstEntryIsIdent) {
    const Answer a = call(1);
    EXPECT_EQ(a.istat, 0);
    EXPECT_EQ(a.name.view(), "IDENT   ");
    EXPECT_EQ(a.cls.view(), "GENE");
    EXPECT_EQ(a.descr.trimmed(), "Superelement - identification");
    EXPECT_EQ(a.n1, 1);
    EXPECT_EQ(a.n2, 0);
    EXPECT_EQ(a.n3, 0);
    EXPECT_EQ(a.ids(), (std::vector<std::string>{"SUPE:3:2"}));
    EXPECT_EQ(a.idpos[1], -9);  // beyond the count: left as it was
    EXPECT_EQ(a.rfkind[0].view(), "mark");
}

TEST_F(DataTypeTable, WalkEndsOnIendAfter177Steps) {
    const auto all = walk();
    ASSERT_EQ(all.size(), 178u);
    EXPECT_EQ(all.back().name.trimmed(), "IEND");
    EXPECT_EQ(all.back().istat, 1);
    EXPECT_EQ(all.back().descr.trimmed(), "Superelement - end of file");
    for (std::size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].istat, 0) << i + 1;

    // Slot 53 comes on the way: NUL name, class and description.
    const Answer& empty = all[52];
    EXPECT_EQ(empty.name.view(), std::string(8, '\0'));
    EXPECT_EQ(empty.cls.view(), std::string(4, '\0'));
    EXPECT_EQ(empty.descr.view().substr(0, 50), std::string(50, '\0'));
    // The empty description is 50 NULs, and the remaining 72 - 50 = 22 characters of the caller's
    // field are filled with blanks.
    EXPECT_EQ(empty.descr.view().substr(50), std::string(22, ' '));
    EXPECT_EQ(empty.n1 + empty.n2 + empty.n3 + empty.flag1 + empty.flag2 + empty.flag3, 0);
    EXPECT_EQ(all[51].name.trimmed(), "SCONPLIS");
    EXPECT_EQ(all[53].name.trimmed(), "SPROSELE");

    // A further option 2 gives slot 179 (empty), then 180, then nothing more.
    const Answer s179 = call(2);
    EXPECT_EQ(s179.istat, 0);
    EXPECT_EQ(s179.name.view(), std::string(8, '\0'));
    EXPECT_EQ(s179.n1, 0);
    EXPECT_EQ(call(2).name.view(), std::string(8, '\0'));
    // Past slot 180 the status stays 0, so a caller can tell the end only by the name of question
    // marks. The counts keep their marks, and repeating the step changes nothing.
    for (int i = 0; i < 3; ++i) {
        const Answer past = call(2);
        EXPECT_EQ(past.name.view(), "????????");
        EXPECT_EQ(past.istat, 0);
        EXPECT_EQ(past.n1, -9);
    }
    EXPECT_EQ(call(1).name.trimmed(), "IDENT");
}

TEST_F(DataTypeTable, SlotOrderAndClasses) {
    const auto all = walk();
    ASSERT_EQ(all.size(), 178u);
    // Class runs in slot order.
    const std::vector<std::pair<std::string, int>> runs = {
        {"GENE", 3}, {"HIER", 4}, {"MODL", 81}, {"LOAD", 20}, {"RESU", 24}, {"SERI", 1}, {"RESU", 3},
        {"SERI", 3}, {"WHYD", 26}, {"MELE", 9}, {"WHYD", 2}, {"GENE", 1}};
    // Counts from 0, one less than the slot number. The runs add up to 177 entries; with the empty
    // slot stepped over inside the MODL run, the count ends at 178.
    std::size_t slot = 0;
    for (const auto& [cls, count] : runs) {
        for (int i = 0; i < count; ++i, ++slot) {
            if (slot == 52) ++slot;  // the empty slot
            EXPECT_EQ(all[slot].cls.view(), cls) << slot + 1 << " " << all[slot].name.trimmed();
        }
    }
    EXPECT_EQ(slot, 178u);
    struct {
        int slot;
        const char* name;
    } spots[] = {{4, "TDSUPNAM"}, {8, "TDMATER"}, {28, "TDSECT"}, {82, "GELREF1"}, {89, "GSETMEMB"},
                 {90, "TDLOAD"},  {92, "BNLOAD"}, {110, "TDRESREF"}, {133, "RVFATDAM"}, {134, "TDSERIES"},
                 {137, "RSUMMASS"}, {141, "W1EXFORC"}, {166, "W1PANEL"}, {167, "AMATRIX"}, {177, "W2MOTSUM"}};
    for (auto s : spots) EXPECT_EQ(all[static_cast<std::size_t>(s.slot - 1)].name.trimmed(), s.name) << s.slot;
    // Every name once.
    std::set<std::string> names;
    for (const Answer& a : all) names.insert(a.name.str());
    // The empty slot met on the walk counts as one name, its NULs, beside 177 real ones.
    EXPECT_EQ(names.size(), 178u);
}

TEST_F(DataTypeTable, FlagCounts) {
    const auto all = walk();
    int f1 = 0, f2 = 0, f3 = 0;
    std::set<std::string> with2, with3;
    for (const Answer& a : all) {
        f1 += a.flag1;
        f2 += a.flag2;
        f3 += a.flag3;
        if (a.flag2) with2.insert(std::string(a.name.trimmed()));
        if (a.flag3) with3.insert(std::string(a.name.trimmed()));
        // These classes make up 26 + 2 + 9 = 37 of the entries, a good half of the 72 that the sum
        // of flag1 must reach.
        if (a.cls == "WHYD" || a.cls == "MELE") {
            EXPECT_EQ(a.flag1, 1) << a.name.trimmed();
        }
        // TEXT and DATE are excepted because they carry flag2 without being held to flag1.
        if (a.flag2 && a.name.trimmed() != "TEXT" && a.name.trimmed() != "DATE") {
            EXPECT_EQ(a.flag1, 1);
        }
    }
    EXPECT_EQ(f1, 72);
    EXPECT_EQ(with2, (std::set<std::string>{"TEXT", "DATE", "TDSUPNAM", "TDMATER", "TDSECT", "TSLAYER", "TDSCONC",
                                            "TDNODE", "TDELEM", "TDSETNAM", "TDLOAD", "TDRESREF", "TDSERIES",
                                            "TDBODNAM", "TDRSPNAM", "TDSCATTE"}));
    EXPECT_EQ(with3, (std::set<std::string>{"TEXT", "DATE", "GSETMEMB", "BGRAV", "BNLOAD", "BNDISPL", "BNTEMP",
                                            "BNACCLO", "BNLOAX", "BEUSLO", "BEUVLO", "BELLO2", "BELOAD1", "BEISTE"}));
    // The sums are checked beside the sets of names because a set shows just that a flag is not 0.
    // With 16 names for flag2 and 14 for flag3, a flag of 2 somewhere would lift the sum above the
    // number of names.
    EXPECT_EQ(f2, 16);
    EXPECT_EQ(f3, 14);
}

TEST_F(DataTypeTable, FieldsOfDataTypes) {
    struct Row {
        const char* name;
        const char* cls;
        int n1, n2;
        std::vector<std::string> ids, refs;
    };
    // A field without a kind still counts: RSUMLOAD has n3 = 1 for its one "(empty):0:0", whereas
    // RSUMMASS has no fields at all. Such fields must stay in the lists, since the expected n3 is
    // taken from the length of refs.
    const Row rows[] = {
        {"GELREF1", "MODL", 0, 1, {"ELEM:2:1"}, {"MATE:3:2", "SECT:list:3", "TRAN:list:3", "ECCE:list:1", "FIXA:list:1"}},
        {"HIERARCH", "HIER", 1, 1, {"HIER:2:1", "SUPE:3:2"}, {"HTRN:6:1", "HIER:7:1", "HIER:list:1"}},
        {"GNODE", "MODL", 1, 1, {"NODE:3:1", "NODE:2:2"}, {}},
        {"GELMNT1", "MODL", 1, 1, {"ELEM:3:1", "ELEM:2:2"}, {"NODE:list:1"}},
        {"GELMNT2", "MODL", 1, 1, {"ELEM:2:1", "(empty):0:0"}, {"NODE:list:1"}},
        {"GSETMEMB", "MODL", 0, 3, {"GSET:2:1", "GSET:3:1", "GSET:4:1"}, {"NODE:list:1", "ELEM:list:1"}},
        {"BNLOAD", "LOAD", 0, 2, {"LOAD:2:1", "NODE:6:1"}, {}},
        {"BSELL", "LOAD", 0, 2, {"LOAD:2:1", "ELEM:3:1"}, {"LOAD:list:1"}},
        {"RDRESREF", "RESU", 1, 1, {"IRES:2:1", "ERES:list:2"}, {}},
        {"RVNODREA", "RESU", 0, 2, {"IRES:2:1", "NODE:3:1"}, {"CDVA:4:1", "BCON:5:1"}},
        {"RSUMLOAD", "RESU", 0, 1, {"IRES:2:1"}, {"(empty):0:0"}},
        {"RSUMMASS", "RESU", 0, 0, {}, {}},
        {"RDSERIES", "SERI", 0, 1, {"ISER:2:1"}, {"IRES:3:1", "ELEM:list:1", "NODE:list:1", "IABS:list:1", "IORD:list:1"}},
        {"W1SFORCE", "WHYD", 0, 3, {"BCON:2:1", "WSEC:3:1", "WRES:4:1"}, {}},
        {"TDBODNAM", "WHYD", 1, 1, {"BODY:2:2", "(empty):0:0"}, {}},
        {"WSCATTER", "WHYD", 0, 2, {"SCAT:2:2", "NDEX:3:1"}, {"WRES:4:1"}},
        {"W1PANPRE", "WHYD", 0, 3, {"BCON:2:1", "WRES:3:1", "WSEC:4:1"}, {"(empty):0:0"}},
        {"AMATRIX", "MELE", 1, 0, {"MATE:2:2"}, {"MATR:10:1"}},
        {"AMDSTIFF", "MELE", 0, 3, {"MATR:2:1", "NODE:3:1", "NODE:4:1"}, {}},
        {"TDSUPNAM", "HIER", 1, 1, {"HIER:2:1", "NAME:5:2"}, {}},
        {"TEXT", "GENE", 0, 0, {}, {}},
        {"IEND", "GENE", 0, 0, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Answer a = call(0, r.name);
        EXPECT_EQ(a.istat, 0);
        EXPECT_EQ(a.name.trimmed(), r.name);
        EXPECT_EQ(a.cls.view(), r.cls);
        EXPECT_EQ(a.n1, r.n1);
        EXPECT_EQ(a.n2, r.n2);
        EXPECT_EQ(a.n3, static_cast<int>(r.refs.size()));
        EXPECT_EQ(a.ids(), r.ids);
        EXPECT_EQ(a.refs(), r.refs);
    }
    EXPECT_EQ(call(0, "BNLOAD").descr.trimmed(), "Load - node force");
    EXPECT_EQ(call(0, "GELREF1").descr.trimmed(), "Element - references");
    EXPECT_EQ(call(0, "TDSUPNAM").descr.trimmed(), "Superelement - name and desciption");
}

TEST_F(DataTypeTable, EveryFieldIsWellFormed) {
    // Codes 1 to 3 (0 only for an empty field), positions -1 or words from 2.
    const std::set<std::string> kinds = {"SUPE", "HIER", "HTRN", "MATE", "NAME", "SECT", "ICON", "ISEL", "IVAL",
                                         "TRAN", "ECCE", "FIXA", "OTHE", "NODE", "ELEM", "GSET", "LOAD", "IRES",
                                         "ERES", "CDVA", "BCON", "CSTR", "CSTN", "CFOR", "CEFR", "IRPA", "ICOR",
                                         "RTRN", "ISER", "IABS", "IORD", "IDXO", "IDXA", "WRES", "WSEC", "FKPN",
                                         "GRES", "BODY", "SCAT", "NDEX", "WMAT", "CBCO", "MATR"};
    std::set<std::string> used;
    for (const Answer& a : walk()) {
        for (const auto& f : a.ids()) used.insert(f.substr(0, f.find(':')));
        for (const auto& f : a.refs()) used.insert(f.substr(0, f.find(':')));
        EXPECT_LE(a.n3, 5);
        // Three is the length of the identifier arrays, which the loops below index up to n1 + n2.
        EXPECT_LE(a.n1 + a.n2, 3);
        for (int i = 0; i < a.n1 + a.n2; ++i) {
            // Position 0 marks a field that is counted but empty, and its code must then be 0 as
            // well.
            if (a.idpos[i] == 0) {
                EXPECT_EQ(a.idcode[i], 0);
            } else {
                EXPECT_TRUE(a.idcode[i] >= 1 && a.idcode[i] <= 3 && (a.idpos[i] == -1 || a.idpos[i] >= 2));
            }
        }
        // NAME and MATE fields carry code 2.
        for (int i = 0; i < a.n1 + a.n2; ++i) {
            if (a.idkind[i] == "NAME" || a.idkind[i] == "MATE") {
                EXPECT_EQ(a.idcode[i], 2) << a.name.trimmed();
            }
        }
    }
    used.erase("(empty)");
    // Equality works both ways: a kind new to the table and a listed kind no longer used both
    // fail. The empty fields were taken out first, having no kind.
    EXPECT_EQ(used, kinds);
}

TEST_F(DataTypeTable, LookupLeavesTheWalkWhereItWas) {
    call(1);
    call(2);  // TEXT
    const Answer g = call(0, "GELREF1");
    EXPECT_EQ(g.istat, 0);
    // The walk stood on TEXT before the lookup, so DATE shows that it went on from there and not
    // from GELREF1.
    EXPECT_EQ(call(2).name.trimmed(), "DATE");
    // A negative option answers the last entry looked up or walked to.
    const Answer again = call(-1, "XXXXXXXX");
    // Status -1 comes with a negative option even when an entry is answered. That entry is DATE,
    // the last one walked to: class GENE and no fields.
    EXPECT_EQ(again.istat, -1);
    EXPECT_EQ(again.name.view(), "XXXXXXXX");  // NAME not changed
    EXPECT_EQ(again.cls.view(), "GENE");
    EXPECT_EQ(again.n1 + again.n2 + again.n3, 0);
    call(0, "BNLOAD");
    // The lookup has replaced DATE as the current entry, so the fields are those of BNLOAD. The
    // size of the negative option makes no difference here, -5 answering as -1 does.
    EXPECT_EQ(call(-5).ids(), (std::vector<std::string>{"LOAD:2:1", "NODE:6:1"}));
}

TEST_F(DataTypeTable, UnknownNameLeavesNoCurrentEntry) {
    // Makes GNODE current, so that the first failed lookup has an entry to clear. If it were kept,
    // the negative option below would answer GNODE's class and counts.
    call(0, "GNODE");
    for (const char* name : {"NOSUCH", "gnode", "", "GNODE   X", "GELREF1 2"}) {
        const Answer a = call(0, name);
        EXPECT_EQ(a.istat, -4) << name;
        EXPECT_EQ(a.cls.view(), "cccc");
        EXPECT_EQ(a.n1, -9);
        const Answer neg = call(-1);
        // The same -1 as when there is an entry to answer, so the status does not tell the two
        // cases apart; the untouched class and count do.
        EXPECT_EQ(neg.istat, -1);
        EXPECT_EQ(neg.cls.view(), "cccc");  // nothing answered
        EXPECT_EQ(neg.n1, -9);
    }
    // A blank name does not find the empty slots; their NUL name does.
    EXPECT_EQ(call(0, "        ").istat, -4);
    // The string is built with its length, as a literal of NULs would be taken to end at the first
    // one.
    const Answer nul = call(0, std::string(8, '\0'));
    EXPECT_EQ(nul.istat, 0);
    EXPECT_EQ(nul.n1, 0);
}

TEST_F(DataTypeTable, OptionAboveTwoEndsTheWalk) {
    call(1);
    call(2);
    // Ends the walk from its second entry, long before the end of the table. Option 2 then answers
    // as it does past the last slot, until option 1 starts again.
    const Answer end = call(3);
    EXPECT_EQ(end.name.view(), "????????");
    EXPECT_EQ(end.istat, 0);
    EXPECT_EQ(end.cls.view(), "cccc");
    for (int i = 0; i < 4; ++i) {
        const Answer a = call(2);
        EXPECT_EQ(a.name.view(), "????????") << i;
        EXPECT_EQ(a.istat, 0);
        EXPECT_EQ(a.n1, -9);
    }
    EXPECT_EQ(call(-1).cls.view(), "cccc");  // no current entry either
    EXPECT_EQ(call(1).name.trimmed(), "IDENT");
    EXPECT_EQ(call(2).name.trimmed(), "TEXT");
}

TEST_F(DataTypeTable, WalkFromProgramStartBeginsAtTheFirstEntry) {
    // After a reset the walk stands before the first slot, so option 2 works without an option 1
    // ahead of it.
    EXPECT_EQ(call(2).name.trimmed(), "IDENT");
}

TEST_F(DataTypeTable, NarrowFieldsAreCut) {
    Answer a;
    // KIFTYP is called directly here because call() passes a description 72 wide. A field of 10
    // keeps the first 10 characters, "Set - memb", and the status stays 0: a cut is not reported.
    FixedText descr(10);
    FixedText name(8, "GSETMEMB");
    KIFTYP(0, name, a.cls, descr, a.flag1, a.flag2, a.flag3, a.n1, a.n2, a.n3, a.idkind, a.idpos, a.idcode, a.rfkind,
           a.rfpos, a.rfcode, a.istat);
    EXPECT_EQ(a.istat, 0);
    EXPECT_EQ(descr.view(), "Set - memb");
}

void call_with_short_array() {
    Answer a;
    // Two elements where KIFTYP wants three. Option 1 answers IDENT, whose single identifier field
    // would fit, so what is tested is the length of the array and not the number of fields in use.
    std::array<int, 2> pos{};
    KIFTYP(1, a.name, a.cls, a.descr, a.flag1, a.flag2, a.flag3, a.n1, a.n2, a.n3, a.idkind, pos, a.idcode, a.rfkind,
           a.rfpos, a.rfcode, a.istat);
}

TEST(DataTypeTableDeath, ShortArraysAreABrokenRule) {
    // In this style googletest starts the test program anew for the child process, which runs just
    // this test up to the statement. The exit with code 1 happens in that child, and its error
    // output must contain KIFTYP.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(call_with_short_array(), ::testing::ExitedWithCode(1), "KIFTYP");
}

}  // namespace
}  // namespace brx
