// The dialogue's panels: the window table and its layout (PWDDEF, PWDSIZ)
// and the drawing of the prompt line, the button column and the menu panel
// into panel pictures, and the dialogue's button table.
//
// What holds:
//  - the layout is computed from window 1's size alone, so a resize lays
//    the panels out again the same way;
//  - every text drawn from data (prompt, accepted text, typed characters,
//    menu items, messages) has its "@" doubled;
//  - the menu pick list holds at most kMaxPicks entries; every pickable
//    menu button is one of them, named 4094 and its position;
//  - a panel shows 35 rows: a menu of more items than fit is drawn in two
//    or more columns, so that every item stays pickable;
//  - the button table holds at most kMaxButtons buttons: one more is
//    refused with a message and nothing in the table changes;
//  - the pick areas of each panel are those of the picture last drawn for
//    it, so a pick always refers to what the panel shows.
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
inline constexpr int kPanelRows = 35;  // rows of a panel at most (fewer in a small window)
inline constexpr int kNameMenuEntry = 4094;
inline constexpr int kMaxButtons = 50;
inline constexpr int kButtonLabelWidth = 8;

// Pick codes of the dialogue's own buttons (the outer names of their pick
// areas; the inner name is the button's position in the table). The view
// family's codes are in views.h, the learn family's in learn.h.
inline constexpr int kCodeRedraw = 4092;
inline constexpr int kCodeListEntry = 4091;  // inner name: list x 1000 + row
inline constexpr int kCodeFit = 4090;
inline constexpr int kCodeZoomIn = 4089;
inline constexpr int kCodeZoomOut = 4088;
inline constexpr int kCodeToggle = 4084;
inline constexpr int kCodeSelectClass = 4081;  // inner name: the class
inline constexpr int kCodeBackDraw = 4080;
inline constexpr int kCodeDrawingRoutine = 4075;

// Kinds of the button table. In the "View:" panel: 1 a button, -1 the same
// pressed, 11 a button that is greyed away from the main prompt, 2 a learn
// sequence, 10 a button of the "Select:" part. In the second panel: 3 and 5
// buttons, 6 pressed (all three greyed away from the main prompt), 4 a
// separator, 7 a grey label, 8 a separator and a grey label.
struct DialogueButton {
    int kind = 1;
    int code = 0;       // the outer name of its pick area
    std::string label;  // 8 characters, blank-padded
    int inner = 0;      // kind 10: its own inner name; kind 2: the learn button's number
    int partner = 0;    // position of its partner button (1-based), 0 none
};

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
    std::array<std::vector<PickArea>, kMaxWindows + 1> areas{};  // pick areas as last drawn, by window
    std::vector<DialogueButton> buttons;                         // the button table
    bool toggle_pressed = false;                                 // a toggle button (4084) is pressed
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

// A button added to the table: its position (1-based), or 0 when the
// table is full (refused with a message).
[[nodiscard]] int add_dialogue_button(int kind, int code, std::string_view label, int inner = 0, int partner = 0);
[[nodiscard]] DialogueButton* dialogue_button(int position);
// A button's pressed state reversed (kind 1 and -1, 5 and 6).
void press_dialogue_button(int position);
// The pick area of window WINDOW at (X, Y) in the panel as last drawn.
[[nodiscard]] const PickArea* pick_area(int window, int x, int y);

// The panels as pictures (they also fill the menu pick list and the pick
// areas).
[[nodiscard]] PanelPicture draw_prompt_line(const GraphicPromptBlock& b, std::string_view typed);
[[nodiscard]] PanelPicture draw_menu_panel(const GraphicPromptBlock& b);
[[nodiscard]] std::vector<PanelPicture> draw_button_column(const GraphicPromptBlock& b);
[[nodiscard]] PanelPicture draw_message(std::string_view message);
// The prompt line while a learn button's name is typed: the learn title
// over "Give button name" and the name so far.
[[nodiscard]] PanelPicture draw_learn_name(std::string_view typed);

}  // namespace brx::graphics::dialogue
