// The census of WRITE ANSYS, fed as the writer puts its lines: counted by
// kind in the units of the WRITE's account, and what the lines name held
// against what was put. And the count of the load lines of a load file
// read as an input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/ansys/internal/census.h"
#include "convert/ansys/internal/loadlines.h"
#include "tests/cmdinput/session.h"
#include "tests/support/test_support.h"

namespace brx::ansys {
namespace {

using RK = ReferenceKind;

// What a small WRITE puts: the element types, a real-constant set, a
// section, a material, four nodes, an element of each kind, a point mass,
// a node and an element component, and loads by number and by location.
void small_model(WriteCensus& c) {
    c.element_type(1, 63);
    c.element_type(5, 21);
    c.element_type(7, 188);
    c.real_set(1);
    c.real_set(3);
    c.section(1);
    c.material(1);
    for (int n = 1; n <= 4; ++n) c.node(n);
    const std::vector<int> quad = {1, 2, 3, 4}, beam = {1, 2, 3};
    c.element(1, 1, 1, 1, 0, quad);
    c.element(2, 1, 7, 0, 1, beam);
    c.point_mass(5, 3);
}

TEST(WriteCensus, CountsWhatIsPutByKind) {
    test::CommandSession session("");
    WriteCensus c;
    small_model(c);
    c.second_halves({2});
    c.component(4, true, std::vector<int>{1, -3});
    c.component(4, false, std::vector<int>{1, 2});
    c.component(9, true, std::vector<int>{4});
    c.load(kAccelerationsWritten);
    c.load(kConstraintsWritten, RK::kNode, 1);
    c.load(kForcesWritten, RK::kNode, 2);
    c.load(kForcesWritten, RK::kNode, 0);  // by location
    c.load(kBeamLoadsWritten, RK::kElement, 2);
    c.load(kPressuresWritten, RK::kElement, 1);
    c.load_case();
    const OutputCensus o = c.settle();
    EXPECT_EQ(c.load_cases(), 1);
    EXPECT_EQ(o.total(AccountKind::kNodes), 4);
    EXPECT_EQ(o.count(AccountKind::kElements, ""), 2);
    EXPECT_EQ(o.count(AccountKind::kElements, kPointMassesWritten), 1);
    EXPECT_EQ(o.total(AccountKind::kProperties), 3);  // two sets, a section
    EXPECT_EQ(o.total(AccountKind::kMaterials), 1);
    // Two sets of the working file in three components; a range of three
    // members and four single ones, one of them a second half.
    EXPECT_EQ(o.count(AccountKind::kSets, ""), 2);
    EXPECT_EQ(o.count(AccountKind::kSets, kComponentsWritten), 3);
    EXPECT_EQ(o.count(AccountKind::kSets, kSetMembers), 5);
    EXPECT_EQ(o.count(AccountKind::kSets, kHalfMembers), 1);
    EXPECT_EQ(o.count(AccountKind::kLoads, kConstraintsWritten), 1);
    EXPECT_EQ(o.count(AccountKind::kLoads, kForcesWritten), 2);
    EXPECT_EQ(o.count(AccountKind::kLoads, kAccelerationsWritten), 1);
    EXPECT_EQ(o.count(AccountKind::kLoads, kBeamLoadsWritten), 1);
    EXPECT_EQ(o.count(AccountKind::kLoads, kPressuresWritten), 1);
    EXPECT_TRUE(o.unresolved_references().empty()) << o.unresolved_references().front().first;
    // Nothing put: every kind still covered, with zeros.
    WriteCensus none;
    const OutputCensus z = none.settle();
    for (const AccountKind k : {AccountKind::kNodes, AccountKind::kElements, AccountKind::kSets, AccountKind::kLoads,
                                AccountKind::kMaterials, AccountKind::kProperties})
        EXPECT_TRUE(z.covers(k));
    EXPECT_EQ(z.total(AccountKind::kNodes), 0);
}

// What the lines put name, held against what was put: each reference of
// an element (material, element type, real-constant set, section, nodes),
// of a load (node, element) and of a component (members) that names
// nothing put, and each element or node number put twice or beyond what a
// 4-byte real holds, is one unresolved line, the first of its kind named;
// a point mass needs no material and is numbered above the highest
// element.
TEST(WriteCensus, HoldsWhatTheLinesNameAgainstWhatWasPut) {
    test::CommandSession session("");
    struct Case {
        const char* what;
        std::function<void(WriteCensus&)> put;
        std::string problem;  // the first unresolved item; empty: none
    };
    const std::vector<int> quad = {1, 2, 3, 4};
    const Case cases[] = {
        {"everything named is put", [](WriteCensus&) {}, ""},
        {"a material not put", [&](WriteCensus& c) { c.element(5, 9, 1, 1, 0, quad); }, "element 5 names material 9"},
        {"material 0", [&](WriteCensus& c) { c.element(5, 0, 1, 1, 0, quad); }, "element 5 names material 0"},
        {"a real-constant set not put", [&](WriteCensus& c) { c.element(5, 1, 1, 7, 0, quad); },
         "element 5 names real constant set 7"},
        {"a section not put", [&](WriteCensus& c) { c.element(5, 1, 7, 0, 4, quad); }, "element 5 names section 4"},
        {"an element type without ET", [&](WriteCensus& c) { c.element(5, 1, 9, 1, 0, quad); },
         "element 5 names element type 9"},
        {"a node not put",
         [](WriteCensus& c) {
             c.element(5, 1, 1, 1, 0, std::vector<int>{1, 2, 99});
         },
         "element 5 names node 99"},
        {"an element put twice", [&](WriteCensus& c) { c.element(1, 1, 1, 1, 0, quad); }, "element 1 is written twice"},
        {"an element number beyond 2^24", [&](WriteCensus& c) { c.element(16777217, 1, 1, 1, 0, quad); },
         "element 16777217 lies outside 1 to 16777216"},
        {"a node put twice", [](WriteCensus& c) { c.node(2); }, "node 2 is written twice"},
        {"a force on a node not put", [](WriteCensus& c) { c.load(kForcesWritten, RK::kNode, 99); },
         "load 1 names node 99"},
        {"a pressure on an element not put",
         [](WriteCensus& c) {
             c.load(kConstraintsWritten, RK::kNode, 1);
             c.load(kPressuresWritten, RK::kElement, 99);
         },
         "load 2 names element 99"},
        {"a point mass of a set not put", [](WriteCensus& c) { c.point_mass(5, 8); },
         "element 4 names real constant set 8"},
        {"a component member not put",
         [](WriteCensus& c) {
             c.component(6, true, std::vector<int>{2, 99});
         },
         "set 6 names node 99"},
        {"a range of members beyond what was put",
         [](WriteCensus& c) {
             c.component(6, false, std::vector<int>{1, -4});
         },
         "set 6 names element 4"},
        {"loads and members by location name no number",
         [](WriteCensus& c) {
             c.load(kForcesWritten);
             c.load(kPressuresWritten, RK::kElement, 0);
             c.component(6, true, std::vector<int>{1, -4});
         },
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteCensus c;
        small_model(c);
        k.put(c);
        const OutputCensus o = c.settle();
        const auto& unresolved = o.unresolved_references();
        if (k.problem.empty()) {
            EXPECT_TRUE(unresolved.empty()) << unresolved.front().first;
            continue;
        }
        ASSERT_EQ(unresolved.size(), 1u);
        EXPECT_EQ(unresolved[0].count, 1);
        EXPECT_EQ(unresolved[0].first, k.problem);
    }
}

// The load lines of a load file read as an input (the loadcase file a
// WRITE replaces, the one beside a main file a READ reads), by their
// command word in any case; 0 for a file that is not there.
TEST(LoadLinesIn, CountsTheLoadCommands) {
    test::CommandSession session("");
    test::TempDir dir;
    const std::string loads = dir.file("model.inp");
    test::write_file(loads,
                     "/prep7\n acel, 0, 0, 9.81\ndomega, 0, 0, 0\ncgloc, 0, 0, 0\n"
                     "allsel,,node\nd,     1,UX\nD,     1,UY, 1.0E-03\n"
                     "f,     2,FX, 1.0E+04\nsfbeam,     1, 1,PRES, 1, 1,,, 0, 0\n"
                     "SFE,     2, 1,PRES,0, 5\ncm,N_SEL,node\nlswrite,  1\n");
    EXPECT_EQ(load_lines_in(loads), 6);
    const std::string none = dir.file("file.s02");
    test::write_file(none, "/com, KARVO to ANSYS data conversion\n/nopr\n/title,\n \n/gopr\n");
    EXPECT_EQ(load_lines_in(none), 0);
    EXPECT_EQ(load_lines_in(dir.file("none.inp")), 0);
}

}  // namespace
}  // namespace brx::ansys
