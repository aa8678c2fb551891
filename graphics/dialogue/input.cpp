// The graphic input loop (PICINP): while graphics is on, every line the
// command input library reads from the terminal unit comes from here: typed
// into the prompt line and ended with Enter, the text of a picked menu
// entry, ".." for Ctrl+C, a line of a learn sequence, a converted cursor
// position or the text of a selected item.
//
// One call of PICINP:
//   the first source that has a line gives it: a learn sequence being
//   replayed, the queue of converted cursor positions, the items of a
//   selection; else the interactive read:
//   draw the panels -> redraw the picture when due -> wait -> judge:
//     close                    -> status -1
//     resize                   -> lay out again, redraw, wait
//     repaint                  -> repaint that window, wait
//     pointer moved (picture)  -> the items under it in the message line
//     character                -> typed input until Enter (status 1),
//                                 Ctrl+C (back to the prompt) or all erased
//     Ctrl+C as the first key  -> ".." (status 1)
//     release in a panel       -> the picked button's effect: a menu entry
//                                 or a learn sequence gives a line; the
//                                 view, learn and selection buttons act and
//                                 the prompt comes again
//     release in the picture   -> an item under the pointer (selection)
//     anything else            -> wait again
//
// What holds: while graphics is on and the unit is the terminal unit,
// PICINP never answers 0 (events that give no line go back to waiting);
// 0 only when graphics is off or for another unit, at once and without
// drawing. The end of input (-1) is a closed window, or a display that is
// gone (the dialogue is then off). A typed line is delivered whole, however
// long, in UTF-8 as typed (as the line interface has it from a terminal):
// the command input library refuses a line over 512 characters, and a line
// with a character no line can hold, with its own messages, as it refuses
// the same line from a terminal (never changed). The application's
// routines (the picture's redraw, a
// drawing routine, the print of an item) are called by name when they are
// registered and are nothing when they are not.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/fixed_text.h"
#include "base/registry.h"
#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/window/window.h"

namespace brx::graphics {
namespace {

using namespace dialogue;

constexpr char kEnd = 13, kErase = 8, kDelete = 127, kIgnored = 10, kSeparator = 9, kAbort = 3;
constexpr int kLineWidth = 512;
constexpr int kCursorCross = 1, kCursorText = 8, kCursorArrow = 3, kCursorBusy = 5;
constexpr int kPictureArea = 3;

void deliver(std::string& line, std::string_view text) {
    line.assign(text);
    if (line.size() < kLineWidth) line.resize(kLineWidth, ' ');
}

Display& display() { return *dialogue_state().setup.display; }

void show_panels(const GraphicPromptBlock& b, std::string_view typed, bool with_menu) {
    display().show(draw_prompt_line(b, typed));
    if (with_menu) display().show(draw_menu_panel(b));
}

void show_button_column(const GraphicPromptBlock& b) {
    for (const PanelPicture& p : draw_button_column(b)) display().show(p);
}

void busy_cursor() {
    for (int w = 1; w <= 7; ++w) display().cursor(w, kCursorBusy);
}

// The window has a new size: what was drawn goes first (drawn for the old
// size, it would stay beside the new drawing), then the panels are laid out
// at the new size, the model's viewports follow the picture area and the
// button column is drawn again; the caller draws the prompt line and the
// menu.
void lay_out_again(const GraphicPromptBlock& b) {
    display().clear();
    PWDSIZ();
    const PictureExtent e = display().picture_extent();
    viewport_layouts(e.x, e.y, e.unit_size, e.resolution_x, e.resolution_y);
    show_button_column(b);
}

DisplayEvent wait_event() {
    static constexpr int kShapes[7] = {kCursorCross, kCursorText, kCursorCross, kCursorArrow,
                                       kCursorArrow, kCursorArrow, kCursorArrow};
    for (int w = 1; w <= 7; ++w) display().cursor(w, kShapes[w - 1]);
    display().pointer_moves(true);
    display().window_events(true);
    DisplayEvent e = display().wait();
    display().window_events(false);
    return e;
}

// The value of an event of the main wait: pointer buttons 1 and 2 and
// Ctrl+A / Ctrl+B give 1 and 2, Ctrl+C 3, Ctrl+D to Ctrl+G 0, others the
// character, whole (a letter beyond ASCII stays itself).
int event_value(const DisplayEvent& e, bool window_tool) {
    if (!window_tool) return 1;
    if (e.kind == kEvButton) return e.value == 2 ? 2 : 1;
    const int v = e.value;
    if (v >= 1 && v <= 7) {
        static constexpr int kMap[7] = {1, 2, 3, 0, 0, 0, 0};
        return kMap[v - 1];
    }
    return v;
}

enum class Typed { kLine, kRestart, kClosed, kGone };

// The interactive read's answer when the display is lost.
constexpr int kLost = -2;
// A pick or an event that gives no line: the cycle starts again.
constexpr int kAgain = 0;

// One character C of a typed line into TYPED, which holds the line in
// UTF-8 as the line interface has it from a terminal: an erase takes the
// last character back (all its bytes), a tab is a blank, a line feed and
// the control keys of ASCII are nothing; a control character of a paste
// (its escape) is itself, as a terminal's line holds it; every other
// character is kept as typed. A line that holds a character no line can
// hold goes as it is: the command input library refuses it whole, unless
// it is erased before Enter.
void add_typed(std::string& typed, int c) {
    if (const int control = pasted_control(c); control >= 0) {
        if (typed.size() < kMaxTyped) append_utf8(typed, control);
    } else if (c == kErase || c == kDelete) {
        while (!typed.empty() && (static_cast<unsigned char>(typed.back()) & 0xC0) == 0x80) typed.pop_back();
        if (!typed.empty()) typed.pop_back();
    } else if (c == kSeparator) {
        if (typed.size() < kMaxTyped) typed.push_back(' ');
    } else if (c != kIgnored && c >= 32) {
        if (typed.size() < kMaxTyped) append_utf8(typed, c);
    }
}

// The next event of a line being typed: a character, a closed window or a
// lost display; a resize lays the panels out again around the typed line.
DisplayEvent next_typing_event(const GraphicPromptBlock& b, const std::string& typed) {
    for (;;) {
        const DisplayEvent e = wait_event();
        if (e.kind == kEvClose || e.kind == kEvLost || e.kind == kEvCharacter) return e;
        if (e.kind == kEvResize) {
            lay_out_again(b);
            show_panels(b, typed, true);
        } else if (e.kind == kEvRedraw) {
            display().redraw(e.window);
        }
        // No tool answered, a press, a function key, a move: the typed
        // characters stay and the wait goes on.
    }
}

// Typed input from FIRST on; the line in TYPED. With the window tool the
// characters that wait behind one (a paste, keys typed ahead) are taken in
// the same step and the prompt line is drawn once for all of them: a paste
// costs time in proportion to its length.
Typed typing(const GraphicPromptBlock& b, int first, std::string& typed, bool window_tool) {
    int c = first;
    for (;;) {
        if (c == kEnd || (!window_tool && (c == kSeparator || c == ' '))) return Typed::kLine;
        add_typed(typed, c);
        if (window_tool) {
            for (const int w : utf8_code_points(display().waiting_characters())) add_typed(typed, w);
        }
        if (typed.empty()) return Typed::kRestart;
        display().show(draw_prompt_line(b, typed));
        const DisplayEvent e = next_typing_event(b, typed);
        if (e.kind == kEvClose) return Typed::kClosed;
        if (e.kind == kEvLost) return Typed::kGone;
        c = e.value;
        if (c == kAbort) {
            typed.clear();
            return Typed::kRestart;
        }
    }
}

// --- the picture area --------------------------------------------------------------

// The items under the pointer, in the message line (a blank line over
// nothing).
void hover(const DisplayEvent& e) {
    const SelectionState& sel = dialogue_state().selection;
    std::vector<int> items;
    if (!sel.classes.empty()) {
        for (const auto& [picture, name] : display().hits(e.x, e.y)) {
            const auto item = sel.item_of_name.find({picture, name});
            if (item != sel.item_of_name.end()) items.push_back(item->second);
        }
    }
    set_hover_items(items);
    display().show(draw_message(hover_text()));
}

// Pointer button VALUE released in the picture area: with a toggle button
// pressed, button 1 prints the item the presses reached; otherwise the
// selection of the hover items (button 2 shows the next, button 1 takes
// one). 1 with LINE, or kAgain.
int picture_button(const DisplayEvent& e, int value, std::string& line) {
    PanelState& p = dialogue_state().panels;
    if (value == 1 && p.toggle_pressed) {
        const SelectionState& sel = dialogue_state().selection;
        if (sel.hover_items.empty()) return kAgain;
        const int n = static_cast<int>(sel.hover_items.size());
        const int item = sel.hover_items[static_cast<std::size_t>(sel.presses > 0 ? (sel.presses - 1) % n : 0)];
        const auto record = sel.items.find(item);
        int colour = 0;
        if (record != sel.items.end()) {
            const SelectClass* c = select_class(record->second.item_class);
            colour = c != nullptr ? c->colour : 0;
        }
        FixedText text(80, item_text(item));
        int shift = (e.modifiers & 1) != 0 ? 2 : 1;
        EXENM3("PICT-PRINT", text, colour, shift);
        return kAgain;
    }
    std::string text;
    if (!hover_button(value, e.ux, e.uy, text)) return kAgain;
    deliver(line, text);
    return 1;
}

// --- the dialogue's buttons --------------------------------------------------------

enum class Naming { kNamed, kCancelled, kClosed, kGone };

// The name of a learn sequence typed into the prompt box: events other than
// keys and pointer buttons are skipped, and presses of button 1; button 1
// (released) or Enter ends the name, button 2 clears it, Ctrl+C cancels.
Naming name_learn_sequence() {
    learn_begin_name();
    for (;;) {
        display().show(draw_learn_name(learn_typed_name()));
        const DisplayEvent e = wait_event();
        if (e.kind == kEvClose) return Naming::kClosed;
        if (e.kind == kEvLost) return Naming::kGone;
        if (e.kind == kEvResize) {
            const GraphicPromptBlock& b = graphic_prompt_block();
            lay_out_again(b);
            show_panels(b, "", true);
            continue;
        }
        if (e.kind == kEvRedraw) display().redraw(e.window);
        if (e.kind != kEvButton && e.kind != kEvCharacter) continue;
        if (e.kind == kEvButton && e.value == 1 && e.extra == 1) continue;
        const int value = e.kind == kEvButton ? (e.value == 2 ? 2 : 1) : e.value;
        const int answer = learn_name_key(value);
        if (answer == kNameDone) return Naming::kNamed;
        if (answer == kNameCancelled) return Naming::kCancelled;
    }
}

// Every learn button (4086) shown pressed or back.
void press_learn_buttons() {
    const std::vector<DialogueButton>& buttons = dialogue_state().panels.buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].code == kCodeLearn) press_dialogue_button(static_cast<int>(i) + 1);
    }
}

// The learn button: recording starts under a name typed now, or ends and
// the sequence becomes a learn-sequence button. kAgain, or -1 / kLost when
// the window closed or the display went while the name was typed.
int learn_button() {
    if (learn_recording()) {
        static_cast<void>(learn_end());  // a sequence that is refused says so itself
        press_learn_buttons();
        return kAgain;
    }
    switch (name_learn_sequence()) {
    case Naming::kNamed: press_learn_buttons(); return kAgain;
    case Naming::kCancelled: return kAgain;
    case Naming::kClosed: return -1;
    case Naming::kGone: return kLost;
    }
    return kAgain;
}

// A learn sequence's button: its first line now, the rest one per call.
int learn_sequence(const DialogueButton& b, std::string& line) {
    std::string first;
    if (!learn_replay_start(b.inner, first)) return kAgain;
    deliver(line, first);
    return 1;
}

// The effects of the view family's buttons.
void view_button(int code) {
    switch (code) {
    case kCodeViewX:
    case kCodeViewY:
    case kCodeViewZ: view_along_axis(code); break;
    case kCodeDefaultView: default_view(); break;
    case kCodeFit: fit_view(); break;
    case kCodeZoomIn: static_cast<void>(ZOOM(3, false)); break;  // a failed zoom says why itself
    case kCodeZoomOut: static_cast<void>(ZOOM(4, false)); break;
    case kCodeRotate:
    case kCodePan: drag_view(code); break;
    default: break;
    }
}

// The effect of the panel item A, picked by the release E: 1 with LINE, -1
// or kLost when the input ended, else kAgain (the button column is drawn
// again and the prompt comes again).
int panel_pick(const PickArea& a, const DisplayEvent& e, std::string& line) {
    PanelState& p = dialogue_state().panels;
    const DialogueButton* button = dialogue_button(a.inner);
    switch (a.outer) {
    case kNameMenuEntry:
        if (a.inner < 1 || a.inner > static_cast<int>(p.picks.size())) return kAgain;
        deliver(line, p.picks[static_cast<std::size_t>(a.inner - 1)]);
        return 1;
    case kCodeLearnButton: return button != nullptr ? learn_sequence(*button, line) : kAgain;
    case kCodeLearnPartner:
        if (button == nullptr) return kAgain;
        press_dialogue_button(a.inner);
        press_dialogue_button(button->partner);
        return learn_sequence(*button, line);
    case kCodeLearn: return learn_button();
    case kCodeRedraw: dialogue_state().views.redraw_due = true; return kAgain;
    case kCodeListEntry: {
        // Heights in pixels of the list window, from its bottom up.
        const int list = a.inner / 1000, row = a.inner % 1000;
        const Rect& r = p.windows.at(static_cast<std::size_t>(7 + std::clamp(list, 1, kMaxListWindows))).r;
        const auto height = static_cast<float>(std::max(1, r.height()));
        std::string text;
        if (list_window_pick(list, row, height - static_cast<float>(e.y), height, 1.0f, text) != 1) return kAgain;
        deliver(line, text);
        return 1;
    }
    case kCodeToggle:
        press_dialogue_button(a.inner);
        p.toggle_pressed = button != nullptr && button->kind == 6;
        return kAgain;
    case kCodeSelectClass:
        if (SelectClass* c = select_class(a.inner)) c->selectable = !c->selectable;
        return kAgain;
    case kCodeBackDraw: display().back_draw(); return kAgain;
    case kCodeDrawingRoutine: {
        busy_cursor();
        FixedText text(80);
        int number = a.inner;
        EXENM2("PICT-DRAWRUT", text, number);
        return kAgain;
    }
    default: view_button(a.outer); return kAgain;
    }
}

// --- the interactive read --------------------------------------------------------------

// The application draws its picture anew when a view changed (or the redraw
// button asked): its routine is called by name, and is nothing when none is
// registered.
void redraw_when_due() {
    if (!take_redraw_due()) return;
    busy_cursor();
    EXENM0("PICT-REDRAW");
}

// An event that gives no line by itself: resize, repaint, moves. True when
// it was one (and was served); DRAW says whether the panels are drawn
// before the next wait.
bool window_event(const GraphicPromptBlock& b, const DisplayEvent& e, bool& draw) {
    switch (e.kind) {
    case 0: draw = false; return true;  // no tool answered: wait again
    case kEvResize: lay_out_again(b); return true;
    case kEvRedraw:
        if (e.window != kPictureArea) display().redraw(e.window);
        draw = false;
        return true;
    case kEvMotion: {
        auto& in = dialogue_state().input;
        if (e.window == kPictureArea && (std::abs(e.x - in.hover_x) > 5 || std::abs(e.y - in.hover_y) > 5)) {
            in.hover_x = e.x;
            in.hover_y = e.y;
            hover(e);
        }
        draw = false;
        return true;
    }
    case kEvButton:
        if (e.extra == 1) {  // a press: the release picks
            draw = false;
            return true;
        }
        return false;
    case kEvCharacter: return false;
    default: draw = false; return true;  // function and other keys
    }
}

// The interactive read: status 1 with LINE, -1 when the window closed, kLost
// when the display went.
int interactive(std::string& line) {
    DialogueState& d = dialogue_state();
    const GraphicPromptBlock& b = graphic_prompt_block();
    const bool window_tool = d.setup.tools[0] == 211;
    d.input.typed_length = 0;
    restore_emphasised();
    show_button_column(b);
    bool draw = true;
    for (;;) {
        if (draw) {
            show_panels(b, "", true);
            redraw_when_due();
        }
        draw = true;
        const DisplayEvent e = wait_event();
        if (e.kind == kEvClose) return -1;
        if (e.kind == kEvLost) return kLost;
        if (window_event(b, e, draw)) continue;
        const int v = event_value(e, window_tool);
        if (v == kAbort) {
            deliver(line, "..");
            return 1;
        }
        if (e.kind == kEvCharacter && (v > 2 || v == kEnd || v == kErase || v == kDelete)) {
            std::string typed;
            switch (typing(b, e.value, typed, window_tool)) {
                case Typed::kLine: deliver(line, typed); return 1;
                case Typed::kClosed: return -1;
                case Typed::kGone: return kLost;
                case Typed::kRestart: continue;
            }
        }
        int status = kAgain;
        if (e.window == kPictureArea) {
            before_pick();
            if (v == 1 || v == 2) status = picture_button(e, v, line);
        } else if (const PickArea* a = pick_area(e.window, e.x, e.y)) {
            const PickArea picked = *a;  // the areas are drawn anew by the effect
            status = panel_pick(picked, e, line);
            if (status == kAgain) show_button_column(b);
        }
        // A pick of nothing, an item of the application's own pictures, a
        // name that gives no line: the prompt again.
        if (status != kAgain) return status;
    }
}

}  // namespace

void PICINP(int unit, std::string& line, int& status) {
    DialogueState& d = dialogue_state();
    const GraphicPromptBlock& b = graphic_prompt_block();
    if (!d.setup.on || !d.setup.display || unit != b.terminal_unit) {
        status = 0;
        return;
    }
    if (learn_recording()) learn_prompt(b.prompt.view());
    std::string stored;
    if (learn_replay_next(stored) || next_position_line(stored) || next_selected_line(stored)) {
        deliver(line, stored);
        status = 1;
    } else {
        status = interactive(line);
        if (status == kLost) {
            // No display any more (or no graphics package): the dialogue is
            // off and the input has ended; the front end says why.
            d.setup.on = false;
            d.setup.display.reset();
            status = -1;
            return;
        }
    }
    if (status == 1 && learn_recording()) learn_append(line);
    display().pointer_moves(false);
    busy_cursor();
}

}  // namespace brx::graphics
