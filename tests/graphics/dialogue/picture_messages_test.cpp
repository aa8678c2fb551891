// The dialogue's numbered messages: their lines, the illegal numbers that
// stop the program, and the severities their users flush them with.
#include <gtest/gtest.h>

#include <unistd.h>

#include "graphics/dialogue/internal/picture_messages.h"
#include "graphics/dialogue/internal/picture_utils.h"
#include "graphics/dialogue/internal/views.h"
#include "tests/graphics/dialogue/dialogue_fixture.h"

namespace brx::graphics {
namespace {

using PictureMessages = test::DialogueTest;

// PICMSG leaves its lines in the message buffer, where buffered() can read them back before
// anything is flushed.
TEST_F(PictureMessages, NumbersPutTheirLines) {
    struct Case {
        int number;
        // Compared exactly: an empty string is a blank line belonging to the message, $$ is a
        // field not yet filled, and an empty list (-1008, -3009) stands for a number that is
        // accepted but puts no line.
        std::vector<std::string> lines;
    } cases[] = {
        {-1001, {"DIVISION BY ZERO"}},
        {-1002, {"NUMBER OF VIEWPORTS MUST BE", "INTEGER BETWEEN 1 AND $$"}},
        {-1005, {"BOTH HAIR-CROSS INDICATED POINTS MUST", "BE INSIDE SAME VIEWPORT.", ""}},
        {-1006, {"THE TWO CROSS-HAIR INDICATED POINTS", "DEGENERATE TO ONE POINT", ""}},
        {-1008, {}},
        {-1010, {"CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT", ""}},
        {-1011, {"PLEASE DISPLAY FIRST.", ""}},
        {-1012, {"MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.", "RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"}},
        {-1013, {"NO CURRENT DEVICE"}},
        {-2001, {"LENGTH OF VECTOR FOR EYEPOINT", "DIRECTION IS ZERO"}},
        {-2007,
         {"THE VIEWING TRANSFORMATIONS OR THE NUMBER OF", "VIEWPORTS HAS BEEN CHANGED SINCE LAST DISPLAY.",
          "ZOOM ARE ONLY ALLOWED WITH THE SAME ROTATIONS", "AND SCALE AS THE DISPLAYED MODEL."}},
        {-2013, {"WRONG IAX ARRAY VALUE"}},
        {-3002, {"SYMDRW MUST ONLY BE CALLED AFTER:", "SYMSTR AND EITHER SYMDIR, SYMEND OR SYMSIZ"}},
        {-3006, {"NOT CALLED SYMSTR OR SYMSIZ"}},
        {-3009, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        PICMSG(c.number);
        EXPECT_EQ(buffered(), c.lines);
        // Empties the buffer, so that the next case is compared with its own lines alone.
        MSGCLR();
    }
}

// The order matters: PICMSG buffers the text with its open field, MSGFIN puts the number into it,
// and MSGUSE flushes the line to where messages() finds it. The 77 comes out with three blanks
// after the colon.
TEST_F(PictureMessages, FieldIsFilledByTheCaller) {
    PICMSG(-2010);
    MSGFIN(77);
    MSGUSE(1);
    EXPECT_NE(messages().find("WRONG COLOUR INDICATOR:   77"), std::string::npos);
}

TEST_F(PictureMessages, GroupsEndAtTheirLastNumber) {
    // Numbers just outside the ends of the groups, then some that belong to no group. A message
    // added at the end of a group moves its limit, and both lists here have to follow.
    for (int n : {-1000, -1014, -2000, -2014, -3010, -4001, 0, 5, -1}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(picture_message_known(n));
    }
    for (int n : {-1001, -1013, -2001, -2013, -3001, -3009}) EXPECT_TRUE(picture_message_known(n)) << n;
}

using PictureMessagesDeathTest = PictureMessages;

// The message library on the standard output unit, where a death test sees it.
void restart_on_standard_output() {
    int nstars = 3;
    int mstaru = 2;
    MELDOR(6, nstars, mstaru);
}

// EXPECT_EXIT runs its block in a child process and matches the pattern against the child's
// standard error, so dup2 first sends standard output there. Both numbers lie just outside the
// first group, and the pattern ends with the rejected number, for example -1000.
TEST_F(PictureMessagesDeathTest, IllegalNumberStopsNamingPicmsg) {
    for (int n : {-1000, -1014}) {
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                restart_on_standard_output();
                PICMSG(n);
            },
            ::testing::ExitedWithCode(1),
            "SYSTEM ERROR IN ROUTINE: PICMSG.*\n +ILLEGAL MESSAGE NUMBER\n +MSGNUM = +" + std::to_string(n));
    }
}

// The users of the messages flush them with the severity of what happened:
// a severity of 2 or more counts as a failure of the command.
TEST_F(PictureMessages, UsersFlushWithTheirSeverity) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* text;
        // True when act must raise the count of severe messages; false when the text appears but
        // the count stays as it was.
        bool severe;
    } cases[] = {
        {"zero eye direction",
         [] {
             Matrix4 m = identity_matrix();
             const float eye[3] = {0.0f, 0.0f, 0.0f};
             AXONY(eye, 0.001f, 3, m);
         },
         "DIRECTION IS ZERO", false},
        {"zoom without display", [] { (void)zoom_view(3, 0.0f, 0.0f, 1.0f, 1.0f); }, "PLEASE DISPLAY FIRST.", true},
        {"viewport count 3", [] { set_viewport_count(3); }, "NUMBER OF VIEWPORTS MUST BE 1, 2 OR 4", true},
        {"develop mode with four viewports",
         [] {
             // Four viewports are accepted while develop mode is off. The flag is set directly
             // afterwards, so it is update_viewport_flags() that meets the conflict, reports it
             // and returns -1.
             set_viewport_count(4);
             dialogue_state().viewports.develop = true;
             EXPECT_EQ(update_viewport_flags(), -1);
         },
         "ONLY 1 OR 2 VIEWPORTS ALLOWED IN DEVELOP MODE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one running count, so each is judged by the difference its own act
        // makes.
        const std::int64_t before = severe_messages();
        c.act();
        EXPECT_NE(messages().find(c.text), std::string::npos);
        EXPECT_EQ(severe_messages() > before, c.severe);
    }
}

}  // namespace
}  // namespace brx::graphics
