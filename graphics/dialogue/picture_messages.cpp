// The texts of the dialogue's numbered messages (internal/picture_messages.h).
#include <array>
#include <string_view>

#include "base/message.h"
#include "graphics/dialogue/internal/picture_messages.h"

namespace brx::graphics {
namespace {

using Lines = std::span<const std::string_view>;

// Group 2: viewports, views and devices (-1001 to -1013).
constexpr std::string_view k1001[] = {"DIVISION BY ZERO"};
constexpr std::string_view k1002[] = {"NUMBER OF VIEWPORTS MUST BE", "INTEGER BETWEEN 1 AND $$"};
constexpr std::string_view k1003[] = {"WRONG NUMBER. PROGRAMMING ERROR."};
constexpr std::string_view k1004[] = {"ONLY 1 OR 2 VIEWPORTS ALLOWED IN DEVELOP MODE"};
// The lone blank is a line of its own, so PICMSG puts three lines for this message.
constexpr std::string_view k1005[] = {"BOTH HAIR-CROSS INDICATED POINTS MUST", "BE INSIDE SAME VIEWPORT.", " "};
constexpr std::string_view k1006[] = {"THE TWO CROSS-HAIR INDICATED POINTS", "DEGENERATE TO ONE POINT", " "};
constexpr std::string_view k1007[] = {"THE SHRINK-FACTOR MUST BE GREATER THEN 0.0", "AND NOT GREATER THAN 1.0"};
constexpr std::string_view k1009[] = {"THIS COMMAND IS NOT OPERATIVE YET"};
constexpr std::string_view k1010[] = {"CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT", " "};
constexpr std::string_view k1011[] = {"PLEASE DISPLAY FIRST.", " "};
constexpr std::string_view k1012[] = {"MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.",
                                      "RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"};
constexpr std::string_view k1013[] = {"NO CURRENT DEVICE"};

// The place in the table is the message number: entry p holds -(1000 + p), so -1009 is the ninth
// entry. The empty entry for -1008 keeps the later messages in their places; dropping it would
// shift each of them to a wrong number.
constexpr std::array<Lines, 13> kGroup2{Lines(k1001), Lines(k1002), Lines(k1003), Lines(k1004), Lines(k1005),
                                        Lines(k1006), Lines(k1007), Lines(),      Lines(k1009), Lines(k1010),
                                        Lines(k1011), Lines(k1012), Lines(k1013)};

// Group 3: pictures, zoom and attributes (-2001 to -2013).
constexpr std::string_view k2001[] = {"LENGTH OF VECTOR FOR EYEPOINT", "DIRECTION IS ZERO"};
constexpr std::string_view k2002[] = {"NO PICTURE DEFINED"};
constexpr std::string_view k2003[] = {"NUMBER OF VIEWPORTS MUST BE 1, 2 OR 4"};
constexpr std::string_view k2004[] = {"POINT VERY CLOSE TO LINE"};
constexpr std::string_view k2005[] = {"NO INTERSECTION POINTS"};
constexpr std::string_view k2006[] = {"NO PICTURE DISPLAYED"};
constexpr std::string_view k2007[] = {"THE VIEWING TRANSFORMATIONS OR THE NUMBER OF",
                                      "VIEWPORTS HAS BEEN CHANGED SINCE LAST DISPLAY.",
                                      "ZOOM ARE ONLY ALLOWED WITH THE SAME ROTATIONS", "AND SCALE AS THE DISPLAYED MODEL."};
constexpr std::string_view k2008[] = {"IT IS NOT ALLOWED TO ROTATE A ZOOMED DISPLAY."};
constexpr std::string_view k2009[] = {"SCALE MUST BE GREATER THAN ZERO"};
// The dollar signs are the place for a number, which colour_device_index supplies through MSGFIN
// straight after PICMSG.
constexpr std::string_view k2010[] = {"WRONG COLOUR INDICATOR:  $$$"};
constexpr std::string_view k2011[] = {"WRONG LINETYPE INDICATOR"};
constexpr std::string_view k2012[] = {"SIZE MUST BE GREATER THAN ZERO"};
constexpr std::string_view k2013[] = {"WRONG IAX ARRAY VALUE"};

// Entry p holds -(2000 + p). A new text has to go at the end, with the array size raised, or the
// numbers passed by callers such as AXONY and set_viewport_count would pick other texts.
constexpr std::array<Lines, 13> kGroup3{Lines(k2001), Lines(k2002), Lines(k2003), Lines(k2004), Lines(k2005),
                                        Lines(k2006), Lines(k2007), Lines(k2008), Lines(k2009), Lines(k2010),
                                        Lines(k2011), Lines(k2012), Lines(k2013)};

// Group 4: the order rules of symbol drawing (-3001 to -3009).
constexpr std::string_view k3001[] = {"SYMSTR HAS NOT BEEN CALLED"};
constexpr std::string_view k3002[] = {"SYMDRW MUST ONLY BE CALLED AFTER:", "SYMSTR AND EITHER SYMDIR, SYMEND OR SYMSIZ"};
constexpr std::string_view k3003[] = {"NOT CALLED SYMNIT"};
constexpr std::string_view k3004[] = {"SYMEND MUST NOT BE CALLED AFTER:", "SYMDIR, SYMDRW, SYMEND OR SYMSIZ"};
constexpr std::string_view k3005[] = {"SYMDIR MUST NOT BE CALLED AFTER:", "SYMDIR, SYMDRW OR SYMEND"};
constexpr std::string_view k3006[] = {"NOT CALLED SYMSTR OR SYMSIZ"};

// Entry p holds -(3000 + p). The three empty entries make -3007 to -3009 known numbers that have
// no text.
constexpr std::array<Lines, 9> kGroup4{Lines(k3001), Lines(k3002), Lines(k3003), Lines(k3004), Lines(k3005),
                                       Lines(k3006), Lines(),      Lines(),      Lines()};

// The group's table and the position in it; an empty table for a number
// outside every group.
std::pair<std::span<const Lines>, int> locate(int number) {
    if (number >= 0) return {{}, 0};
    // Division truncates towards zero, so -2010 gives group 1 + 2 = 3 and position 2010 - 2000 =
    // 10. A number such as -500 gives group 1, which has no table.
    const int group = 1 - number / 1000;
    const int position = -number - (group - 1) * 1000;  // 1-based
    // Left empty for a group other than 2 to 4, so that the size test below rejects the number
    // without a separate check.
    std::span<const Lines> table;
    if (group == 2) table = kGroup2;
    if (group == 3) table = kGroup3;
    if (group == 4) table = kGroup4;
    // Position 0 comes from round thousands such as -2000, which belong to no message.
    if (position < 1 || position > static_cast<int>(table.size())) return {{}, 0};
    return {table, position};
}

}  // namespace

// True also for a number whose entry is empty, such as -1008; known means inside a group's table,
// not that there is text to show.
bool picture_message_known(int number) { return locate(number).second > 0; }

// The result refers to constant tables that last as long as the program, so it may be kept. It is
// empty both for an unknown number and for a known one without text, and picture_message_known
// tells the two apart.
std::span<const std::string_view> picture_message_lines(int number) {
    const auto [table, position] = locate(number);
    if (position == 0) return {};
    // Positions count from 1 and the table from 0.
    return table[static_cast<std::size_t>(position - 1)];
}

// Puts the text lines and nothing more for a known number. The caller fills in numbers and ends
// the message itself, with MSGUSE as in set_viewport_count or with MSGSYS as in stop_with.
void PICMSG(int number) {
    // This test has to come first, because an unknown number yields no lines and the loop below
    // would pass over it without a word.
    if (!picture_message_known(number)) {
        MSGPUT("ILLEGAL MESSAGE NUMBER");
        MSGPUT("MSGNUM = $$$$$$");
        MSGFIN(number);
        MSGSYS("PICMSG");
    }
    for (std::string_view line : picture_message_lines(number)) MSGPUT(line);
}

}  // namespace brx::graphics
