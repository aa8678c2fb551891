// The file-type table, the result component names and the superelement key
// selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/message.h"
#include "cmdinput/cmdinput.h"
#include "services/services.h"
#include "tests/cmdinput/session.h"

namespace brx {
namespace {

TEST(FileTypeTable, ExtensionsFormatsAndUnits) {
    // The table is global state read through file_type_table() and the getters, so it is reset and
    // then set up by NI3781 before the first lookup.
    reset_services();
    NI3781();
    struct Row {
        int type;
        const char* ext;
        const char* form;
    };
    // The type numbers have gaps, so each row carries its own; .KIU stands in three rows that
    // differ in suffix and format, which is why both texts are compared.
    const Row rows[] = {{1, ".KIN", "KULMEX"},         {2, ".KIF", "FORMATTED"},
                        {3, ".KIU", "UNFORMATTED"},    {6, ".FEM", "FORMATTED"},
                        {11, ".KIU_IEEE", "IEEE-UNFORMATTED"}, {12, ".KIU_VAX", "VAX-UNFORMATTED"},
                        {13, ".DAT", "FORMATTED"},     {14, ".cdb", "FORMATTED"}};
    for (const Row& r : rows) {
        FixedText ext(20), form(20);
        GETEXT(r.type, ext, form);
        EXPECT_EQ(ext.trimmed(), r.ext) << r.type;
        EXPECT_EQ(form.trimmed(), r.form) << r.type;
    }
    // Starting from "junk" shows that GETPFX itself blanks the text, and the width check that it
    // does so without resizing the caller's 20 characters.
    FixedText pfx(20, "junk");
    GETPFX(pfx);
    EXPECT_TRUE(pfx.is_blank());
    EXPECT_EQ(pfx.width(), 20u);
    int ju = 0, cu = 0;
    FixedText je(8), ce(8);
    GETJNU(ju, je);
    GETCMU(cu, ce);
    EXPECT_EQ(ju, 28);
    EXPECT_EQ(cu, 29);
    EXPECT_EQ(je.trimmed(), ".JNL");
    EXPECT_EQ(ce.trimmed(), ".JNL");
    int rd = 0, wr = 0;
    std::array<int, 2> md{};
    GETUNT(rd, wr, md);
    EXPECT_EQ(rd, 24);
    EXPECT_EQ(wr, 25);
    EXPECT_EQ(md, (std::array<int, 2>{31, -32}));
    int an = 0, in = 0, out = 0;
    GETANU(an);
    GETIOU(in, out);
    EXPECT_EQ(an, 40);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(out, 6);
    EXPECT_EQ(file_type_table().tessolant, (std::array<int, 4>{1, 1, -1, 1}));
    EXPECT_FLOAT_EQ(file_type_table().rel_tolerance, 1.0e-5f);
}

TEST(FileTypeTableDeath, TypeOutsideTheTableStops) {
    // 15 is one past type 14, the highest looked up above. EXPECT_EXIT runs the call in a child
    // process, so the exit with code 1 does not end the test program.
    FixedText e(8), f(8);
    EXPECT_EXIT(GETEXT(15, e, f), ::testing::ExitedWithCode(1), "");
}

TEST(ComponentNames, CodesToNames) {
    test::CommandSession s("");
    // The filler "unset" makes a slot that CMPNAM never wrote tell itself apart from one it
    // filled.
    std::vector<FixedText> names(3, FixedText(8, "unset"));
    int istat = 0;
    const std::vector<int> stress = {24, 26};
    CMPNAM(4, 2, stress, names, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(names[0], "SIGRR");
    EXPECT_EQ(names[1], "HOOP");

    // Code 9 lies outside 1 to 6 for type 7. It still gets a made-up name, but the status is -2
    // and the valid code 2 after it is not translated.
    const std::vector<int> forces = {1, 9, 2};
    CMPNAM(7, 3, forces, names, istat);
    EXPECT_EQ(istat, -2);
    EXPECT_EQ(names[0], "FX");
    EXPECT_EQ(names[1], "COMP9");
    EXPECT_EQ(names[2], "unset");  // left as it was
    const std::string screen = s.screen();
    EXPECT_NE(screen.find("KODTAB::CMPNAM WARNING: Comp. 9, result type 7 is out of range [1,6]."),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Dummy component name generated: COMP9"), std::string::npos);

    // Type 8 is past the last result type, 7, and gives -1, so a caller can tell a bad type from a
    // bad component, which gives -2.
    CMPNAM(8, 1, forces, names, istat);
    EXPECT_EQ(istat, -1);
    EXPECT_NE(s.screen().find("IT SHOULD BE IN THE REGION [1,7]."), std::string::npos);
}

TEST(ComponentNames, NamesToCodes) {
    test::CommandSession s("");
    std::vector<int> codes(2, 0);
    int istat = 0;
    const std::vector<FixedText> rz = {FixedText(8, "RZ")};
    COMPNO(3, 1, rz, codes, istat);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(codes[0], 6);
    // For an unknown name the -2 goes both into the status and into the code's own slot.
    const std::vector<FixedText> x = {FixedText(8, "X")};
    COMPNO(7, 1, x, codes, istat);
    EXPECT_EQ(istat, -2);
    EXPECT_EQ(codes[0], -2);
    EXPECT_NE(s.screen().find("X        IS UNKNOWN FOR RESULT TYPE:        7,"), std::string::npos) << s.screen();
}

// The user types positions in the key list, while the wanted result holds the keys themselves:
// with keys 1, 5, 7, typing 2 selects 5.
struct Selection {
    std::vector<int> keys;
    std::string typed;
    std::vector<int> want;
    const char* message;  // expected on the screen, or nullptr
};

TEST(SuperelementSelection, Dialogue) {
    // A position typed twice counts once, and one out of range is reported and asked for again.
    // With no keys at all, ALL or 1 yields the single entry 0.
    const Selection cases[] = {
        {{1, 5, 7}, "2\n2\n3\nEND\n", {5, 7}, nullptr},
        {{1, 5, 7}, "ALL\n", {1, 5, 7}, nullptr},
        {{}, "ALL\n", {0}, nullptr},
        {{}, "1\nEND\n", {0}, nullptr},
        {{1, 5, 7}, "END\n", {}, "NO SUPERELEMENTS SELECTED"},
        {{1, 5, 7}, "9\n1\nEND\n", {1}, "ILLEGAL VALUE, MIN = 1, MAX=    3"},
    };
    for (const Selection& c : cases) {
        test::CommandSession s(c.typed);
        // At least one slot is needed even for an empty key list, because the selection then still
        // stores its 0.
        std::vector<int> selected(std::max<std::size_t>(1, c.keys.size()), -5);
        int nsel = -1;
        SELSUP(c.keys, selected, nsel);
        // Slots past nsel keep their filler and are cut off before the comparison; the clamp keeps
        // a negative count from turning into a huge size.
        selected.resize(static_cast<std::size_t>(std::max(nsel, 0)));
        EXPECT_EQ(selected, c.want) << c.typed;
        if (c.message) {
            EXPECT_NE(s.screen().find(c.message), std::string::npos) << s.screen();
        }
    }
}

TEST(SuperelementSelection, DefaultsFollowTheLastNumber) {
    test::CommandSession s("2\n;\n");  // the second answer takes the default
    std::vector<int> keys = {1, 5, 7}, selected(3, 0);
    int nsel = 0;
    SELSUP(keys, selected, nsel);
    // After a number the default is END: the selection ends with key 5.
    EXPECT_EQ(nsel, 1);
    EXPECT_EQ(selected[0], 5);
}
}  // namespace
}  // namespace brx
