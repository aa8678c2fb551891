// Paper sizes and orientations, the named colours and the colour index
// table of each colour kind.
#include <gtest/gtest.h>

#include "graphics/dialogue/internal/paper_colours.h"
#include "tests/graphics/dialogue/dialogue_fixture.h"

namespace brx::graphics {
namespace {

using PaperColours = test::DialogueTest;

// The steps share one paper state, so their order matters: each row starts from the width, height
// and orientation the row before it left. B5 after A3 portrait has no size of its own and merely
// turns the held 297 x 420 into 420 x 297, and A2 with a blank orientation stays portrait because
// A1 was.
TEST_F(PaperColours, SizesFollowTheOrientationAsked) {
    struct Step {
        const char* size;
        const char* orientation;
        int width, height, portrait;
    } steps[] = {
        {"A4", "P", 210, 297, 1},          // as the set-up leaves it
        {"A4", "L", 297, 210, 0},
        {"A3", "P", 297, 420, 1},          // portrait after landscape is portrait
        {"B5", "L", 420, 297, 0},          // an unknown size keeps width and height
        {"B5", "L", 420, 297, 0},          // the same orientation again changes nothing
        {"A0", "X", 1188, 840, 0},         // no orientation: the one held stays
        {"US-LETTER", "P", 199, 279, 1},
        {"A5", "LANDSCAPE", 210, 148, 0},
        {"A1", "PORTRAIT", 594, 840, 1},
        {"A2", " ", 420, 594, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.size) + " " + s.orientation);
        set_paper_size(s.size, s.orientation);
        EXPECT_EQ(paper().width, s.width);
        EXPECT_EQ(paper().height, s.height);
        EXPECT_EQ(paper().portrait, s.portrait);
    }
}

TEST_F(PaperColours, DefaultColoursByNameHueLightnessAndShade) {
    add_default_colours();
    EXPECT_EQ(colour_count(), 24);
    struct Case {
        int number;
        const char* name;
        float hue, lightness, saturation;
        int shade;
    } cases[] = {
        {1, "VIOLET", 310, 0.3f, 1, 1},   {5, "BLUE", 200, 0.5f, 1, 2},       {9, "GREEN", 120, 0.7f, 1, 3},
        {10, "YELLOW", 60, 0.3f, 1, 1},   {14, "ORANGE", 30, 0.5f, 1, 2},    {18, "RED", 0, 0.7f, 1, 3},
        {19, "WHITE", 0, 1.0f, 0, 0},     {20, "middlegray", 0, 0.4f, 0.5f, -1}, {21, "BLACK", 0, 0.0f, 0, 0},
        {22, "GRAY", 0, 0.5f, 0, 1},      {23, "GRAY", 0, 0.75f, 0, 2},      {24, "GRAY", 0, 0.94f, 0, 3},
    };
    // Colours are numbered from 1. The names are compared as stored, so number 20 has to stay in
    // lower case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const NamedColour& k = colour(c.number);
        EXPECT_EQ(k.kind, 1);
        EXPECT_EQ(k.name, c.name);
        EXPECT_FLOAT_EQ(k.hue, c.hue);
        EXPECT_FLOAT_EQ(k.lightness, c.lightness);
        EXPECT_FLOAT_EQ(k.saturation, c.saturation);
        EXPECT_EQ(k.shade, c.shade);
    }
}

TEST_F(PaperColours, TableRestartsTakesNextAndIgnoresPastOneHundred) {
    add_default_colours();
    int index = -1;
    // An index of -1 asks for the next number: with 24 defaults the colour becomes 25, and index
    // comes back as 26, the number after it.
    add_colour(index, 1, 90.0f, 0.5f, 1.0f, "LIME", 2);
    EXPECT_EQ(index, 26);
    EXPECT_EQ(colour_count(), 25);
    EXPECT_EQ(colour(25).name, "LIME");
    index = 100;
    add_colour(index, 1, 45.0f, 0.5f, 1.0f, "GOLD", 2);
    // The count is the highest number defined, not the number of calls: it jumps from 25 to 100
    // though nothing was added at 26 to 99.
    EXPECT_EQ(colour_count(), 100);
    index = 101;
    add_colour(index, 1, 45.0f, 0.5f, 1.0f, "NONE", 2);
    EXPECT_EQ(colour_count(), 100);
    // The next number would now be 101, past the table, so the call is ignored and 100 keeps GOLD.
    index = -1;
    add_colour(index, 1, 45.0f, 0.5f, 1.0f, "NONE", 2);
    EXPECT_EQ(colour_count(), 100);
    EXPECT_EQ(colour(100).name, "GOLD");
    // Zero starts the table over: FIRST takes number 1, index returns 2 and the colours held
    // before no longer count.
    index = 0;
    add_colour(index, 1, 0.0f, 0.5f, 1.0f, "FIRST", 2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(colour_count(), 1);
}

// Under kind 3 most colours sit at their number plus 17 (1 at 18, 23 at 40), but WHITE and BLACK
// take 1 and 0, and number 20 is at 36 instead of 37. Kind 6 swaps WHITE and BLACK. An index of -1
// means the colour has no place in the table.
TEST_F(PaperColours, IndexTablePerColourKind) {
    add_default_colours();
    struct Case {
        int kind;
        int number;
        int index;
    } cases[] = {
        {1, 1, -1},  {1, 19, 1},  {1, 21, 0},  {1, 23, -1},
        {3, 1, 18},  {3, 18, 35}, {3, 19, 1},  {3, 20, 36}, {3, 21, 0}, {3, 22, 39}, {3, 23, 40}, {3, 24, 41},
        {3, 25, -1}, {2, 23, 40}, {8, 4, 21},
        {6, 19, 0},  {6, 21, 1},  {6, 5, -1},
        {4, 5, 1},   {4, 19, 0},  {5, 21, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.number));
        // The table is rebuilt for each case, so nothing of the previous kind may linger in it.
        ICLTAB(0, c.kind);
        EXPECT_EQ(colour_table_index(c.number), c.index);
    }
    ICLTAB(0, 1);
    // This is the highest device index taken, not a count: indices 0 and 1 are both occupied here.
    EXPECT_EQ(colours_in_use(), 1);
    ICLTAB(0, 3);
    EXPECT_EQ(colours_in_use(), 41);  // the next colour takes 42, not an index in use
}

TEST_F(PaperColours, ColoursWithoutIndexGetOneOrAShadeOfTheirFamily) {
    add_default_colours();
    ICLTAB(0, 1);
    // Indices 0 and 1 are taken by BLACK and WHITE, so a limit of 3 leaves just 2 and 3 to hand
    // out. Colours 5 and 7 get them in the order they are asked for, and asking for 5 again
    // returns the 2 it already has.
    set_colour_limit(1, 3);
    EXPECT_EQ(colour_device_index(21, false), 0);
    EXPECT_EQ(colour_device_index(5, false), 2);
    EXPECT_EQ(colour_device_index(7, false), 3);
    EXPECT_EQ(colour_device_index(5, false), 2);
    EXPECT_EQ(colour_device_index(9, false), 3);   // full: its family's 7
    EXPECT_EQ(colour_device_index(11, false), 3);  // full, no shade has one: the limit
    EXPECT_EQ(colours_in_use(), 3);
    // Colour number 0 now stands for colour 5 and answers with its index.
    set_colour_zero(5);
    EXPECT_EQ(colour_device_index(0, false), 2);
    ICLTAB(0, 3);
    set_colour_limit(1, 255);
    EXPECT_EQ(colour_device_index(30, false), 42);
}

TEST_F(PaperColours, ColourNumberOutsideTheTableIsReported) {
    // The table ends at 100, so 200 gives -1 along with the message.
    EXPECT_EQ(colour_device_index(200, false), -1);
    EXPECT_NE(messages().find("WRONG COLOUR INDICATOR:  200"), std::string::npos);
}

TEST_F(PaperColours, DefiningSendsTheColoursToTheDevice) {
    open_device();
    add_default_colours();
    // Emptied first, so that the checks below see only what ICLTAB sends.
    test::recorded().instructions.clear();
    ICLTAB(0, 3);
    // With a first argument of 0 the table is filled without a word to the device; 1 sends the
    // colours too.
    EXPECT_TRUE(test::recorded().instructions.empty());
    ICLTAB(1, 3);
    // 24 colours of which WHITE (1) and BLACK (0) are below 8, and the two
    // extra colours.
    EXPECT_GE(test::recorded().instructions.size(), 22u);
    // Taken before the record is cleared again, since the last check on it comes later.
    const std::size_t defined = test::recorded().instructions.size();
    test::recorded().instructions.clear();
    ICLTAB(1, 8);
    EXPECT_TRUE(test::recorded().instructions.empty());
    EXPECT_GT(defined, 0u);
    select_colour(23);
    ASSERT_FALSE(test::recorded().instructions.empty());
}

}  // namespace
}  // namespace brx::graphics
