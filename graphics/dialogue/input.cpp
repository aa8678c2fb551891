// The graphic input loop (PICINP): while graphics is on, every line the
// command input library reads from the terminal unit comes from here: typed
// into the prompt line and ended with Enter, or the text of a picked menu
// entry, or ".." for Ctrl+C.
//
// One call of PICINP:
//   queued lines first (one per call), else the interactive read:
//   draw the panels -> wait -> judge the event:
//     close                    -> status -1
//     resize                   -> lay out again, redraw, wait
//     repaint                  -> repaint that window, wait
//     character                -> typed input until Enter (status 1),
//                                 Ctrl+C (back to the prompt) or all erased
//     Ctrl+C as the first key  -> ".." (status 1)
//     release in a panel       -> pick: a menu entry delivers its text
//     anything else            -> wait again
//
// What holds: while graphics is on and the unit is the terminal unit,
// PICINP never answers 0 (events that give no line go back to waiting);
// 0 only when graphics is off or for another unit, at once and without
// drawing. The end of input (-1) is a closed window, or a display that is
// gone (the dialogue is then off). A typed line is delivered whole, however long: the command input
// library refuses a line over 512 characters with its own message.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "cmdinput/graphic_prompt.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"

namespace brx::graphics {
namespace {

using namespace dialogue;

constexpr char kEnd = 13, kErase = 8, kDelete = 127, kIgnored = 10, kSeparator = 9, kAbort = 3;
constexpr int kLineWidth = 512;
constexpr int kCursorCross = 1, kCursorText = 8, kCursorArrow = 3, kCursorBusy = 5;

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

// The window has a new size: what was drawn goes first (drawn for the old
// size, it would stay beside the new drawing), then the panels are laid out
// at the new size and the button column drawn again; the caller draws the
// prompt line and the menu.
void lay_out_again(const GraphicPromptBlock& b) {
    display().clear();
    PWDSIZ();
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

// The menu text picked at (x, y) of window W, or nothing.
std::optional<std::string> pick(const DisplayEvent& e) {
    if (e.window != 5) return std::nullopt;
    const GraphicPromptBlock& b = graphic_prompt_block();
    const PanelPicture menu = draw_menu_panel(b);  // the areas as last shown (same block)
    for (const PickArea& a : menu.picks) {
        if (!a.r.contains(e.x, e.y) || a.outer != kNameMenuEntry) continue;
        const auto& picks = dialogue_state().panels.picks;
        if (a.inner >= 1 && a.inner <= static_cast<int>(picks.size()))
            return picks[static_cast<std::size_t>(a.inner - 1)];
    }
    return std::nullopt;
}

// The value of an event of the main wait: pointer buttons 1 and 2 and
// Ctrl+A / Ctrl+B give 1 and 2, Ctrl+C 3, Ctrl+D to Ctrl+G 0, others the
// character (reduced to 7 bits with the window tool).
int event_value(const DisplayEvent& e, bool window_tool) {
    if (!window_tool) return 1;
    const int v = window_tool ? (e.value & 127) : e.value;
    if (v >= 1 && v <= 7) {
        static constexpr int kMap[7] = {1, 2, 3, 0, 0, 0, 0};
        return kMap[v - 1];
    }
    return v;
}

enum class Typed { kLine, kRestart, kClosed, kLost };

// The interactive read's answer when the display is lost.
constexpr int kLost = -2;

// One character C of a typed line into TYPED (the window tool's 7 bits):
// an erase takes the last one back, a tab is a blank, a line feed and
// other control characters are nothing.
void add_typed(std::string& typed, int c) {
    if (c == kErase || c == kDelete) {
        if (!typed.empty()) typed.pop_back();
    } else if (c == kSeparator) {
        if (typed.size() < kMaxTyped) typed.push_back(' ');
    } else if (c != kIgnored && c >= 32) {
        if (typed.size() < kMaxTyped) typed.push_back(static_cast<char>(c));
    }
}

// Typed input from FIRST on; the line in TYPED. With the window tool the
// characters that wait behind one (a paste, keys typed ahead) are taken in
// the same step and the prompt line is drawn once for all of them: a paste
// costs time in proportion to its length.
Typed typing(const GraphicPromptBlock& b, int first, std::string& typed, bool window_tool) {
    int c = first;
    for (;;) {
        if (c == kEnd) return Typed::kLine;
        if (!window_tool && (c == kSeparator || c == ' ')) return Typed::kLine;
        add_typed(typed, c);
        if (window_tool) {
            for (const char w : display().waiting_characters()) add_typed(typed, static_cast<unsigned char>(w) & 127);
        }
        if (typed.empty()) return Typed::kRestart;
        display().show(draw_prompt_line(b, typed));
        // The next character: other events are skipped while typing, but a
        // closed window still ends the input.
        for (;;) {
            const DisplayEvent e = wait_event();
            if (e.kind == 0) continue;  // no tool answered: the typed characters stay, wait again
            if (e.kind == kEvClose) return Typed::kClosed;
            if (e.kind == kEvLost) return Typed::kLost;
            if (e.kind == kEvResize) {
                lay_out_again(b);
                show_panels(b, typed, true);
                display().show(draw_prompt_line(b, typed));
                continue;
            }
            if (e.kind == kEvRedraw) {
                display().redraw(e.window);
                continue;
            }
            if (e.kind != kEvCharacter) continue;
            c = window_tool ? (e.value & 127) : e.value;
            break;
        }
        if (c == kAbort) {
            typed.clear();
            return Typed::kRestart;
        }
    }
}

// The interactive read: status 1 with LINE, or -1 when the window closed.
int interactive(std::string& line) {
    DialogueState& d = dialogue_state();
    const GraphicPromptBlock& b = graphic_prompt_block();
    const bool window_tool = d.setup.tools[0] == 211;
    d.input.typed_length = 0;
    show_button_column(b);
    bool draw = true;
    for (;;) {
        if (draw) show_panels(b, "", true);
        draw = true;
        const DisplayEvent e = wait_event();
        switch (e.kind) {
            case 0: draw = false; continue;  // no tool answered: wait again
            case kEvClose: return -1;
            case kEvLost: return kLost;
            case kEvResize:
                lay_out_again(b);
                continue;
            case kEvRedraw:
                if (e.window != 3) display().redraw(e.window);
                draw = false;
                continue;
            case kEvMotion:
                if (e.window == 3 && (std::abs(e.x - d.input.hover_x) > 5 || std::abs(e.y - d.input.hover_y) > 5)) {
                    d.input.hover_x = e.x;
                    d.input.hover_y = e.y;
                    display().show(draw_message(""));
                }
                draw = false;
                continue;
            case kEvButton:
                if (e.extra == 1) {  // a press: the release picks
                    draw = false;
                    continue;
                }
                break;
            case kEvCharacter: break;
            default: draw = false; continue;  // function and other keys
        }
        const int v = e.kind == kEvButton ? (e.value == 2 ? 2 : 1) : event_value(e, window_tool);
        if (v == kAbort) {
            deliver(line, "..");
            return 1;
        }
        if (v > 2 || (e.kind == kEvCharacter && (v == kEnd || v == kErase || v == kDelete))) {
            std::string typed;
            switch (typing(b, e.value & (window_tool ? 127 : 0xFFFF), typed, window_tool)) {
                case Typed::kLine: deliver(line, typed); return 1;
                case Typed::kClosed: return -1;
                case Typed::kLost: return kLost;
                case Typed::kRestart: continue;
            }
        }
        if (e.kind == kEvButton && e.window != 3) {
            if (auto text = pick(e)) {
                deliver(line, *text);
                return 1;
            }
        }
        // A pick of nothing, a selection with no selectable class, a name
        // that gives no line: the prompt again.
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
    std::string replayed;
    if (learn_replay_next(replayed)) {
        deliver(line, replayed);
        status = 1;
    } else if (d.input.queued_next < d.input.queued.size()) {
        deliver(line, d.input.queued[d.input.queued_next++]);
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
    for (int w = 1; w <= 7; ++w) display().cursor(w, kCursorBusy);
}

}  // namespace brx::graphics
