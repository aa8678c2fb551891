// Paper size and orientation for plot devices, the table of named colours
// (hue, lightness, saturation) and the colour index table that maps the
// dialogue's colour numbers to colour indexes of the current device.
//
// What holds:
//  - the paper's width and height always agree with its orientation: a
//    portrait sheet is never wider than high, a landscape sheet never
//    higher than wide, whatever orientation was held before;
//  - the colour table holds at most 100 colours: a number above 100 is
//    ignored;
//  - colour 21 (BLACK) is always device index 0; a colour without an index
//    gets the next free device index while the device has room, otherwise a
//    shade of its own family that has one, and never an index that another
//    colour already holds.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brx::graphics {

inline constexpr int kMaxColours = 100;
inline constexpr int kColourNumbers = 127;  // colour numbers 0 to 126
inline constexpr int kColourWhite = 19;
inline constexpr int kColourMiddleGray = 20;
inline constexpr int kColourBlack = 21;
inline constexpr int kFirstExtraColour = 16;  // the two extra device colours 16 and 17

struct Paper {
    int portrait = 1;  // 1 portrait, 0 landscape
    int width = 210;   // millimetres
    int height = 297;
};

struct NamedColour {
    int kind = 0;  // 1 given by hue, lightness and saturation; 0 not defined
    float hue = 0.0f;
    float lightness = 0.0f;
    float saturation = 0.0f;
    std::string name;  // 16 characters at most
    int shade = 0;     // 1 dark, 2 middle, 3 light; 0 white and black; -1 middle grey
};

struct PaperColourState {
    Paper paper;
    int colour_count = 0;
    std::array<NamedColour, kMaxColours + 1> colours{};  // 1 to 100
    int colour_zero = kColourBlack;                       // what colour number 0 means
    std::array<int, kColourNumbers> device_index = filled_index();
    int colours_in_use = 1;
    std::array<int, 5> colour_limit{0, 255, 255, 255, 255};  // per dialogue device slot 1 to 4
    int slot = 1;
    int colour_kind = 1;

    static constexpr std::array<int, kColourNumbers> filled_index() {
        std::array<int, kColourNumbers> a{};
        a.fill(-1);
        return a;
    }
};

// Size text ("A0".."A5", "US-LETTER"; anything else keeps the size) and
// orientation text ("P..." portrait, "L..." landscape, anything else keeps
// it).
void set_paper_size(std::string_view size, std::string_view orientation);
[[nodiscard]] const Paper& paper();

// Add a colour at INDEX: 0 restarts the table at colour 1, -1 takes the
// number after the highest so far; INDEX then goes up by one. Numbers above
// 100 are ignored.
void add_colour(int& index, int kind, float hue, float lightness, float saturation, std::string_view name,
                int shade);
// The dialogue's 24 colours, from colour 1 on.
void add_default_colours();
[[nodiscard]] const NamedColour& colour(int number);
[[nodiscard]] int colour_count();
// What colour number 0 stands for (the 25th colour word of the set-up).
void set_colour_zero(int colour);

// The colour limit of a dialogue device slot (the device's highest colour
// index) and the slot whose device is current.
void set_colour_limit(int slot, int limit);
void set_colour_slot(int slot);

// Rebuild the colour index table for the colour kind of the current slot;
// with DEFINE set the colours are defined on the current device.
void ICLTAB(int define, int kind);
// The device index of COLOUR, given one when it has none (defined on the
// device when DEFINE is set); -1 for a number outside 0 to 126 (reported).
[[nodiscard]] int colour_device_index(int colour, bool define = true);
// Make COLOUR the current device colour (COTIND).
void select_colour(int colour);
// The index a colour holds in the table now (-1 none).
[[nodiscard]] int colour_table_index(int colour);
[[nodiscard]] int colours_in_use();

}  // namespace brx::graphics
