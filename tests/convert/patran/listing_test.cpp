// The listing of READ PATRAN with DUMP-END: every kind of packet the
// reader translates has its lines, the loads, temperatures and materials
// among them, with their values.
#include <gtest/gtest.h>

#include <string>

#include "tests/convert/patran/patran_fixture.h"

namespace brx::patran::test {
namespace {

// Four nodes, a quadrilateral shell of an ISO material, a force and a
// displacement in load case 1, node and element temperatures in load case 2.
std::string loaded_plate() {
    Neutral n;
    n.title("plate").summary(4, 1);
    n.node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 1, 1, 0).node(4, 0, 1, 0);
    n.header(2, 7, 4, 2).card(element_card(4)).ints({1, 2, 3, 4});
    std::vector<double> r(96, 0.0);
    r[1] = 7850;
    r[5] = 0.02;
    r[8] = 1.2e-5;
    r[26] = 2.1e11;
    r[29] = 0.3;
    n.material(1, 1, r);
    std::string f;
    layout::put_int(f, 0);
    n.header(7, 3, 1, 2).card(f + "111000").reals({10, 20, 30});
    n.header(8, 2, 1, 2).card(f + "100000").reals({0.5});
    n.header(10, 1, 2, 1).reals({55});
    n.header(10, 3, 2, 1).reals({65});
    n.header(11, 7, 2, 1).reals({40});
    return n.end().text();
}

TEST_F(PatranTest, DumpEndListsLoadsTemperaturesAndMaterials) {
    ReadSettings s;
    s.print_unit = kPrintUnit;
    s.mapping.entry[1] = {1, interp::kNormal, 0, 2, {1, 1, 1}, 0};
    s.mapping.entry[2] = {2, interp::kTemperature, 0, 0, {}, 0};
    s.mapping.highest = 2;
    ASSERT_EQ(read_text(loaded_plate(), s), 0) << messages();
    ASSERT_EQ(recio::flush(kPrintUnit), 0);
    const std::string listing = brx::test::read_file(dir_.file("iw.txt"));
    const auto has = [&](const std::string& line) { return listing.find(line) != std::string::npos; };
    // The material of type ISO with its six values.
    for (const char* line : {"           RHO    =       7.850E+03", "           DAMP   =       2.000E-02",
                             "           ALPHA  =       1.200E-05", "           YOUNG  =       2.100E+11",
                             "           POISS  =       3.000E-01", "           SHEAR  =       0.000E+00"})
        EXPECT_TRUE(has(line)) << line << "\n" << listing;
    // The force at node 3 and the displacement at node 2, each with its
    // heading.
    EXPECT_TRUE(has("  NODE-NO  KARVO-LC PATRAN-LC  TYPE ")) << listing;
    EXPECT_TRUE(has("        3         1         1  FORCE  GLOBAL           0        0")) << listing;
    EXPECT_TRUE(has("           F1-F3 =   1.000E+01   2.000E+01   3.000E+01")) << listing;
    EXPECT_TRUE(has("           F4-F6 =   0.000E+00   0.000E+00   0.000E+00")) << listing;
    EXPECT_TRUE(has("        2         1         1  DISP   GLOBAL           0        0")) << listing;
    EXPECT_TRUE(has("           F1-F3 =   5.000E-01   0.000E+00   0.000E+00")) << listing;
    // Node and element temperatures as read.
    EXPECT_TRUE(has("        1         2         2  TEMP =    5.500E+01")) << listing;
    EXPECT_TRUE(has("  ELEM-NO  KARVO-LC PATRAN-LC  TYPE ")) << listing;
    EXPECT_TRUE(has("        7         2         2  TEMPERATURE =   4.000E+01")) << listing;
    // The element temperatures made from the node temperatures: the element,
    // then a line per node, 0 for a node without one; then the count.
    EXPECT_TRUE(has("  ELEM-NO  KARVO-LC PATRAN-LC  NODE       TEMPERATURE")) << listing;
    EXPECT_TRUE(has("        7         2         2         1     5.500E+01")) << listing;
    EXPECT_TRUE(has("                                      2     0.000E+00")) << listing;
    EXPECT_TRUE(has("                                      3     6.500E+01")) << listing;
    EXPECT_TRUE(has(" NUMBER OF ELEMENT TEMPERATURES CREATED =       1")) << listing;
}

// Without node temperatures the step still says so in the listing.
TEST_F(PatranTest, DumpEndSaysWhenThereAreNoNodeTemperatures) {
    ReadSettings s;
    s.print_unit = kPrintUnit;
    Neutral n;
    n.title("t").summary(2, 1).node(1, 0, 0, 0).node(2, 1, 0, 0);
    n.header(2, 1, 2, 2).card(element_card(2)).ints({1, 2, 0, 0});
    ASSERT_EQ(read_text(n.end().text(), s), 0) << messages();
    ASSERT_EQ(recio::flush(kPrintUnit), 0);
    const std::string listing = brx::test::read_file(dir_.file("iw.txt"));
    EXPECT_NE(listing.find(" NO NODE TEMPERATURES HAVE BEEN DEFINED"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" NUMBER OF ELEMENT TEMPERATURES CREATED =       0"), std::string::npos) << listing;
    EXPECT_TRUE(said("Number of element temperature loads created       0")) << messages();
}

}  // namespace
}  // namespace brx::patran::test
