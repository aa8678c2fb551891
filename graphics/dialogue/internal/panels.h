// The dialogue's panels: the window table and its layout (PWDDEF, PWDSIZ)
// and the drawing of the prompt line, the button column and the menu panel
// into panel pictures.
//
// What holds:
//  - the layout is computed from window 1's size alone, so a resize lays
//    the panels out again the same way;
//  - every text drawn from data (prompt, accepted text, typed characters,
//    menu items, messages) has its "@" doubled;
//  - the menu pick list holds at most kMaxPicks entries; every pickable
//    menu button is one of them, named 4094 and its position;
//  - a panel shows 35 rows: a menu of more items than fit is drawn in two
//    or more columns, so that every item stays pickable.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/internal/display.h"

namespace brx::graphics::dialogue {

inline constexpr int kMaxWindows = 30;
inline constexpr int kMaxPicks = 100;
inline constexpr int kPanelRows = 35;
inline constexpr int kNameMenuEntry = 4094;

// Width and height modes.
inline constexpr int kPerCent = 1;
inline constexpr int kFixed = 2;
inline constexpr int kEqualOther = 3;
inline constexpr int kMode5 = 5;

struct WindowDef {
    bool defined = false;
    int parent = 0, reference = 0;
    int hside = 1, vside = 1;
    int colour = kColourPanelFace;
    int unit_kind = 2;
    int width_mode = kPerCent, height_mode = kPerCent;
    int width = 100, height = 100;
    int x_offset = 0, y_offset = 0;
    Rect r;  // computed: pixels of the parent
};

struct PanelState {
    int count = 0;
    std::array<WindowDef, kMaxWindows + 1> windows{};  // 1-based
    std::vector<std::string> picks;                     // menu pick list, 30 characters each
    bool menu_shown = false;
    int text_height = 12;  // pixels
    double unit_factor = 1.0;
};

void PWDDEF(int window, int parent, int reference, int hside, int vside, int colour, int unit_kind, int width_mode,
            int height_mode, int width, int height, int x_offset, int y_offset);
// The seven windows of the dialogue.
void define_dialogue_windows();
// Lays out windows 2 onward for window 1 of WIDTH x HEIGHT pixels with
// METRES_PER_PIXEL; returns false (after the system error) for a window
// the rule cannot place.
bool layout_windows(int width, int height, double metres_per_pixel);
// PWDSIZ: the layout for the display's size, each window placed on it.
void PWDSIZ();

// The menu's items in the order the panel shows them (positions into the
// block's items, 0-based).
[[nodiscard]] std::vector<int> menu_order(const GraphicPromptBlock& b);
// A button label as drawn: trailing blanks off, at most 50 characters,
// shortened to 18 by cutting the longest words, initial capitals; hyphens
// after the first character become blanks unless KEEP_HYPHENS.
[[nodiscard]] std::string button_label(std::string_view text, bool keep_hyphens);

// The panels as pictures (they also fill the menu pick list).
[[nodiscard]] PanelPicture draw_prompt_line(const GraphicPromptBlock& b, std::string_view typed);
[[nodiscard]] PanelPicture draw_menu_panel(const GraphicPromptBlock& b);
[[nodiscard]] std::vector<PanelPicture> draw_button_column(const GraphicPromptBlock& b);
[[nodiscard]] PanelPicture draw_message(std::string_view message);

}  // namespace brx::graphics::dialogue
