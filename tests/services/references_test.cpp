// The reference check: its table against the interface data type table,
// a table of formatted files each with one reference that does not
// resolve (and the good file they are made from), and the ledger of a
// converter's foreign output.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "datastore/datastore.h"
#include "resultdata/dgroups.h"
#include "resultdata/records.h"
#include "resultdata/resfile.h"
#include "resultdata/toolkit.h"
#include "services/census.h"
#include "services/internal/refcheck.h"
#include "services/references.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"
#include "tests/support/kif_records.h"
#include "tests/support/working_file.h"

namespace brx {
namespace {

// The fields of data type NAME in the interface data type table: its
// identifier and reference fields as (kind, position).
std::vector<std::pair<std::string, int>> type_fields(std::string_view name, bool references_only = false) {
    FixedText nm(8, name), cls(4), descr(50);
    int f1 = 0, f2 = 0, f3 = 0, n1 = 0, n2 = 0, n3 = 0, istat = -99;
    std::array<FixedText, 3> idkind{FixedText(4), FixedText(4), FixedText(4)};
    std::array<FixedText, 6> rfkind{FixedText(4), FixedText(4), FixedText(4), FixedText(4), FixedText(4), FixedText(4)};
    std::array<int, 3> idpos{}, idcode{};
    std::array<int, 6> rfpos{}, rfcode{};
    KIFTYP(0, nm, cls, descr, f1, f2, f3, n1, n2, n3, idkind, idpos, idcode, rfkind, rfpos, rfcode, istat);
    std::vector<std::pair<std::string, int>> out;
    if (istat != 0) return out;
    for (int k = 0; k < (references_only ? 0 : n1 + n2); ++k)
        out.emplace_back(std::string(idkind[static_cast<std::size_t>(k)].trimmed()), idpos[static_cast<std::size_t>(k)]);
    for (int k = 0; k < n3; ++k)
        out.emplace_back(std::string(rfkind[static_cast<std::size_t>(k)].trimmed()), rfpos[static_cast<std::size_t>(k)]);
    return out;
}

bool has_field(std::string_view type, std::string_view kind, int pos) {
    for (const auto& [k, p] : type_fields(type))
        if (k == kind && p == pos) return true;
    return false;
}

// Every field of the reference table stands in the interface data type
// table as a field of that kind at that word (a list: at position -1), and
// every definer as an identifier of its kind at its word; and every
// reference field of an element's records there is in the reference table.
TEST(ReferenceTable, TakenFromTheInterfaceDataTypeTable) {
    for (const refs::Naming& n : refs::naming_types())
        for (const refs::Field& f : n.fields) {
            const int pos = f.layout == refs::Layout::kWord ? f.word : -1;
            EXPECT_TRUE(has_field(n.type, f.kind, pos)) << n.type << " " << f.kind << ":" << pos;
        }
    for (const refs::Target& t : refs::targets())
        for (const refs::Definer& d : t.definers)
            EXPECT_TRUE(has_field(d.type, t.kind, d.word)) << d.type << " " << t.kind << ":" << d.word;
    for (const std::string_view type : {"GELREF1", "GELMNT1"})
        for (const auto& [kind, pos] : type_fields(type, true)) {
            if (refs::target(kind) == nullptr) continue;
            bool listed = false;
            for (const refs::Field& f : refs::naming(type)->fields)
                listed = listed || (f.kind == kind && (f.layout == refs::Layout::kWord ? f.word : -1) == pos);
            EXPECT_TRUE(listed) << type << " " << kind << ":" << pos;
        }
}

// A small model: nodes 1-4, a beam (element 1) and a shell (element 2)
// with their references, a material, sections, an eccentricity, a unit
// vector, loads, a result case with stresses of the shell at two points.
std::vector<test::KifRec> good_model() {
    return {
        {"IDENT", {1, 1, 0, 0}},
        {"GNODE", {11, 1, 6, 0}},
        {"GNODE", {12, 2, 6, 0}},
        {"GNODE", {13, 3, 6, 0}},
        {"GNODE", {14, 4, 6, 0}},
        {"GELMNT1", {1, 1, 15, 0, 1, 2}},
        {"GELMNT1", {2, 2, 24, 0, 1, 2, 3, 4}},
        {"GELREF1", {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4}},
        {"GELREF1", {2, 1, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}},
        {"MISOSEL", {1, 2.1e11f, 0.3f, 7850}},
        {"GBEAMG", {5, 0, 0.01f, 1e-4f}},
        {"GELTH", {6, 0.02f}},
        {"GECCEN", {3, 0, 0, 0.1f}},
        {"GUNIVEC", {4, 0, 0, 1}},
        {"BNLOAD", {1, 0, 0, 0, 2, 6, 100, 0}},
        {"BEUSLO", {1, 1, 0, 0, 2, 4, 0, 1, 5, 5, 5, 5}},
        {"RDRESREF", {7, 1, 1, 10, 0, 0, 0}},
        {"RDSTRESS", {9, 1, 6, 1, 2, 3, 4, 5, 6}},
        {"RDPOINTS", {17, 1, 2, 0, 24, 2, 20101, 0, 0, 1, 1, 0, 0, 2, 0, 1, 0}},
        {"RVSTRESS", {17, 1, 2, 1, 1, 10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}},
    };
}

// The good model with record NAME (the first of its name, from its word
// 1: for the open-ended records their word 2) set to WORDS.
std::vector<test::KifRec> with(std::string_view name, int which, std::vector<float> words) {
    std::vector<test::KifRec> m = good_model();
    for (test::KifRec& r : m)
        if (r.name == name && which-- == 0) r.v = std::move(words);
    return m;
}

class FormattedReferences : public ::testing::Test {
protected:
    void SetUp() override { session = std::make_unique<test::CommandSession>("", false); }
    void TearDown() override { session.reset(); }
    // The unresolved references of a formatted file of RECS.
    std::vector<OutputCensus::Unresolved> unresolved(const std::vector<test::KifRec>& recs) {
        const std::string path = dir.file("m.FEM");
        test::write_kif(path, recs);
        int status = -99;
        const OutputCensus c = formatted_file_census(path, {}, status);
        EXPECT_EQ(status, 0);
        return c.unresolved_references();
    }
    test::TempDir dir;
    std::unique_ptr<test::CommandSession> session;
};

// The unresolved references as their first items, for a failure's message.
std::vector<std::string> firsts(const std::vector<OutputCensus::Unresolved>& u) {
    std::vector<std::string> out;
    for (const OutputCensus::Unresolved& x : u) out.push_back(x.first);
    return out;
}

TEST_F(FormattedReferences, OneDanglingReferenceOfEachKind) {
    EXPECT_EQ(firsts(unresolved(good_model())), std::vector<std::string>{});
    struct Case {
        const char* what;
        std::vector<test::KifRec> model;
        const char* reason;
        const char* first;
    };
    const Case cases[] = {
        {"a material not there", with("GELREF1", 0, {1, 9, 0, 0, 0, 0, 0, 0, 5, 0, 3, 4}),
         "names a material that is not there", "GELREF1 1 names material 9"},
        {"a section not there", with("GELREF1", 0, {1, 1, 0, 0, 0, 0, 0, 0, 8, 0, 3, 4}),
         "names a section that is not there", "GELREF1 1 names section 8"},
        {"a thickness not there", with("GELREF1", 1, {2, 1, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}),
         "names a section that is not there", "GELREF1 2 names section 7"},
        {"an eccentricity not there", with("GELREF1", 0, {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 9, 4}),
         "names an eccentricity that is not there", "GELREF1 1 names eccentricity 9"},
        {"a unit vector not there", with("GELREF1", 0, {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 3, 9}),
         "names a unit vector that is not there", "GELREF1 1 names unit vector 9"},
        {"per-node eccentricities", with("GELREF1", 0, {1, 1, 0, 0, 0, 0, 0, 0, 5, 0, -1, 4, 3, 9}),
         "names an eccentricity that is not there", "GELREF1 1 names eccentricity 9"},
        {"a shell's thickness is a beam section", with("GELREF1", 1, {2, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}),
         "names a section that does not fit its element", "GELREF1 2 names section 5 (GBEAMG)"},
        {"a shell given its thickness and no material", with("GELREF1", 1, {2, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0}),
         "names no material where its element needs one", "GELREF1 2 names material 0"},
        {"a node not there", with("GELMNT1", 1, {2, 2, 24, 0, 1, 2, 3, 9}), "names a node that is not there",
         "GELMNT1 2 names node 9"},
        {"a load's node", with("BNLOAD", 0, {1, 0, 0, 0, 9, 6, 100, 0}), "names a node that is not there",
         "BNLOAD 1 names node 9"},
        {"a load's element", with("BEUSLO", 0, {1, 1, 0, 0, 9, 4, 0, 1, 5, 5, 5, 5}),
         "names an element that is not there", "BEUSLO 1 names element 9"},
        {"a result's definition", with("RVSTRESS", 0, {17, 1, 2, 1, 96, 10, 20, 30, 5, 0, 0, 10, 20, 30, 5, 0, 0}),
         "names a result definition that is not there", "RVSTRESS 1, element 2 names result definition 96"},
        {"a result's value count", with("RVSTRESS", 0, {11, 1, 2, 1, 1, 10, 20, 30, 5, 0, 0}),
         "holds a value count its definition does not give",
         "RVSTRESS 1, element 2 holds 6 values where definition 1 gives 12"},
        {"an element number twice", with("GELMNT1", 1, {1, 2, 24, 0, 1, 2, 3, 4}),
         "is written twice under one number", "element 1 is written twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<OutputCensus::Unresolved> u = unresolved(c.model);
        ASSERT_EQ(u.size(), 1u) << ::testing::PrintToString(firsts(u));
        EXPECT_EQ(u[0].reason, c.reason);
        EXPECT_EQ(u[0].first, c.first);
        EXPECT_EQ(u[0].count, 1);
    }
}

// A hierarchy entry that no entry above lists is not reached from the top.
TEST_F(FormattedReferences, HierarchyEntryNotReachedFromTheTop) {
    const std::vector<test::KifRec> top = {{"IDENT", {1, 1, 1, 0}},
                                           {"HIERARCH", {9, 1, 1, 1, 0, 0, 0, 1, 2}},
                                           {"HIERARCH", {8, 2, 2, 1, 0, 0, 1, 0}},
                                           {"HIERARCH", {8, 3, 3, 1, 0, 0, 1, 0}}};
    const std::vector<OutputCensus::Unresolved> u = unresolved(top);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].first, "HIERARCH 3 is not reached from the top of the hierarchy");
}

// The check of what a command wrote, on a working file of its own: the
// records put since begin_checked_command are checked in the superelement
// they were saved under, and only those.
class WrittenReferences : public test::WorkingFileTest {
protected:
    static void put(const std::string& name, std::vector<float> words) { test::put_record(name, std::move(words)); }
    static void save() { test::save_superelement(); }
    static std::vector<std::string> problems() {
        std::vector<std::string> out;
        for (const ReferenceProblem& p : check_written_references()) out.push_back(p.what);
        return out;
    }
};

TEST_F(WrittenReferences, WhatTheCommandWroteIsCheckedAndOnlyThat) {
    // Written before the command: a node and a material; an element that
    // names node 7, which is not there, stands unchecked.
    put("GNODE", {5, 1, 1, 6, 0});
    put("MISOSEL", {5, 1, 2.1e11f, 0.3f, 7850});
    put("GELMNT1", {7, 1, 1, 15, 0, 1, 7});
    save();
    // The command: an element of node 1 naming material 1 (both there),
    // and a text description whose lines do not lie as it says.
    begin_checked_command();
    put("GNODE", {5, 2, 2, 6, 0});
    put("GELMNT1", {7, 2, 2, 15, 0, 1, 2});
    put("GELREF1", {13, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(problems(), std::vector<std::string>{}) << "nothing is checked before the superelement is saved";
    begin_checked_command();
    put("GELREF1", {13, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    save();
    EXPECT_EQ(problems(), std::vector<std::string>{});
    begin_checked_command();
    // One name line of 8 characters (3 words), then a text line whose head
    // says 19 words where the record holds 3.
    const auto packed = [](std::int32_t v) { return std::bit_cast<float>(v); };
    std::vector<float> text = {10, 1, 108, 164, packed(8 * 256 + 3), packed(0x45444f4e), packed(0x20202031),
                               packed(64 * 256 + 19), packed(0x54584554), packed(0x20202020)};
    put("TDNODE", text);
    put("GELMNT1", {7, 3, 3, 15, 0, 1, 2});
    put("GELREF1", {13, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    save();
    EXPECT_EQ(problems(), (std::vector<std::string>{"TDNODE 1 holds text lines that do not lie as it says",
                                                    "GELREF1 3 names material 4"}));
    // The check leaves the selection as it found it.
    EXPECT_EQ(input_file_info().number, 1);
}

// Records the command wrote over (PREM73, as a reader gives an element its
// material once the property comes): what they name after counts, what
// they named before no longer does, whichever words changed.
TEST_F(WrittenReferences, RecordsWrittenOverNameWhatTheyHoldAfter) {
    put("GNODE", {5, 1, 1, 6, 0});
    put("MISOSEL", {5, 1, 2.1e11f, 0.3f, 7850});
    save();
    const auto replace = [](const std::string& name, int key, std::vector<float> words) {
        const std::array<int, 1> ref = {key};
        int maxnw = static_cast<int>(words.size()), ierr = -99;
        PREM73(name, static_cast<int>(words.size()), ref, 1, 1, words, maxnw, ierr);
        ASSERT_EQ(ierr, 0) << name;
    };
    // GELREF1 of element E with material M, and words 5 and 12 (a word of
    // no reference, the eccentricity) as given. (An eccentricity, as a node,
    // named once stays named: a set of bits keeps no count.)
    const auto gelref = [](int e, int m, int w5 = 0, int ecc = 0) {
        return std::vector<float>{13, float(e), float(m), 0, float(w5), 0, 0, 0, 0, 0, 0, float(ecc), 0};
    };
    struct Case {
        const char* what;
        std::vector<float> first, after;  // GELREF1 of the case's element, then written over
        std::vector<std::string> problems;
    };
    // Element E of case K: 10 + K.
    const std::vector<Case> cases = {
        {"a material not there mended", gelref(10, 9), gelref(10, 1), {}},
        {"a material there changed to one not there", gelref(11, 1), gelref(11, 4), {"GELREF1 11 names material 4"}},
        {"a word of no reference changed, the material not there kept", gelref(12, 4), gelref(12, 4, 7),
         {"GELREF1 12 names material 4"}},
        {"an eccentricity not there named afterwards", gelref(13, 1), gelref(13, 1, 0, 3),
         {"GELREF1 13 names eccentricity 3"}},
        {"the element's number changed", gelref(14, 4), gelref(15, 1), {"GELREF1 15 names element 15"}},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const auto e = static_cast<float>(10 + k);
        begin_checked_command();
        put("GELMNT1", {7, e, e, 15, 0, 1, 1});
        put("GELREF1", c.first);
        replace("GELREF1", static_cast<int>(e), c.after);
        save();
        EXPECT_EQ(problems(), c.problems);
    }
}

// The numbers of a set that no cover holds, as a plain walk finds them:
// blocks of lists and of bits, covers of either, a block no cover has, and
// numbers not above 0 (taken whatever the covers hold).
TEST(NumberSets, NumbersNotInCoversAsAPlainWalkFindsThem) {
    using refs::NumberSet;
    const auto set_of = [](const std::vector<int>& numbers) {
        NumberSet s;
        for (const int n : numbers) s.insert(refs::key_of(n));
        return s;
    };
    std::vector<int> named = {0, -5, -70000, 3, 64, 65, 70000, 70001, 200000};
    for (int n = 1000; n < 1300; ++n) named.push_back(n);  // a block of bits
    std::vector<int> even, few = {0, -5, 3, 70001};
    for (int n = 0; n < 1400; n += 2) even.push_back(n);  // bits, with 0
    const NumberSet names = set_of(named), evens = set_of(even), some = set_of(few), none;
    const std::vector<std::vector<const NumberSet*>> cover_sets = {
        {}, {&evens}, {&some}, {&evens, &some}, {nullptr, &none, &some}};
    for (const auto& covers : cover_sets) {
        std::vector<int> walked, plain;
        names.for_each_not_in(covers, [&](std::uint32_t k) { walked.push_back(refs::number_of(k)); });
        names.for_each([&](std::uint32_t k) {
            const int n = refs::number_of(k);
            bool held = false;
            for (const NumberSet* c : covers) held = held || (c != nullptr && c->contains(k));
            if (n <= 0 || !held) plain.push_back(n);
        });
        EXPECT_EQ(walked, plain) << covers.size() << " covers";
    }
}

TEST(ReferenceLedger, WhatIsWrittenAndWhatIsNamed) {
    struct Case {
        const char* what;
        void (*fill)(ReferenceLedger&);
        std::vector<std::string> problems;  // the WHAT of each
    };
    using RK = ReferenceKind;
    const Case cases[] = {
        {"everything resolves",
         [](ReferenceLedger& l) {
             l.refers(RK::kElement, 1, RK::kMaterial, 2);
             l.defined(RK::kMaterial, 2);
             l.defined(RK::kElement, 1);
             l.refers(RK::kElement, 1, RK::kSection, 0, {}, true);
             l.defined(RK::kSection, 3, "shell");
             l.refers(RK::kElement, 1, RK::kSection, 3, "shell");
         },
         {}},
        {"a material not written",
         [](ReferenceLedger& l) {
             l.defined(RK::kElement, 1);
             l.refers(RK::kElement, 1, RK::kMaterial, 0);
         },
         {"element 1 names material 0"}},
        {"a section of another class",
         [](ReferenceLedger& l) {
             l.defined(RK::kSection, 3, "beam");
             l.refers(RK::kElement, 7, RK::kSection, 3, "shell");
         },
         {"element 7 names section 3 (beam where shell is needed)"}},
        {"an element twice and one out of range",
         [](ReferenceLedger& l) {
             l.defined(RK::kElement, 2);
             l.defined(RK::kElement, 2);
             l.defined(RK::kElement, 16777217);
         },
         {"element 2 is written twice", "element 16777217 lies outside 1 to 16777216"}},
        {"a load on a node not written",
         [](ReferenceLedger& l) {
             l.defined(RK::kNode, 1);
             l.refers(RK::kLoad, 4, RK::kNode, 5);
         },
         {"load 4 names node 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReferenceLedger ledger;
        c.fill(ledger);
        std::vector<std::string> got;
        for (const ReferenceProblem& p : ledger.problems()) got.push_back(p.what);
        EXPECT_EQ(got, c.problems);
        // Settled into a census, each is an unresolved line the account
        // takes as an item lost.
        OutputCensus census;
        ledger.settle(census);
        ConversionAccount account("TEST");
        account.written(census);
        EXPECT_EQ(account.lost(), static_cast<long long>(c.problems.size()));
    }
}

}  // namespace
}  // namespace brx
