// Set-up of the graphic dialogue and its display device: the program's name
// and version for the title (PWDTIT), the picture environment (PICNIT), and
// graphics on and off (PICSWI, PICACT).
//
// States of the dialogue: off at load; PICNIT sets the defaults and leaves
// it off; PICSWI(1) opens the display, defines and lays out the panels and
// turns it on; a failed opening (23) reports a one-line notice on standard
// error and leaves it off, so the line interface runs; PICSWI(other) closes
// the display and turns it off; a later PICSWI(1) opens it again with the
// same window table.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "base/cmdline.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/state.h"
#include "graphics/graphics.h"

namespace brx::graphics {

namespace dialogue {
namespace {

int round_half_away(double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

std::string fixed(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

}  // namespace

WindowGeometry window_geometry(int percent) {
    const int p = std::clamp(percent, 40, 100);
    WindowGeometry g;
    g.x0 = round_half_away(5.0 * p / 100.0);
    g.y0 = (100 - p) / 2;
    g.y1 = 100 - g.y0;
    g.x1 = g.x0 + round_half_away(p * 125.0 / 90.0);
    g.resize = true;
    return g;
}

WindowGeometry switch_on_geometry() {
    int p = 0, st = 0;
    ARGINT("WINDOW-SIZE", p, st);
    if (st == kArgGiven) return window_geometry(p);
    return WindowGeometry{10, 125, 20, 100, true};
}

std::string window_title(std::string_view name, std::string_view version) {
    return fixed(fixed(name, 10) + " " + std::string(version.substr(0, std::min<std::size_t>(version.size(), 10))),
                 21);
}

void set_display(std::unique_ptr<Display> display) { dialogue_state().setup.next_display = std::move(display); }

}  // namespace dialogue

using dialogue::kStatusDisplayFailed;

void PWDTIT(std::string_view name, std::string_view version) {
    auto& s = dialogue_state().setup;
    s.name = dialogue::fixed(name, 10);
    s.version = dialogue::fixed(version, 10);
}

void PICNIT(int display_type, std::span<const float> eyes, std::span<const int> colours, std::span<const int> options,
            std::span<const int> up_axes, std::span<const float> drawing, int viewports) {
    auto& s = dialogue_state().setup;
    s.on = false;
    s.initialised = true;
    s.display_type = display_type;
    s.geometry = dialogue::WindowGeometry{};
    s.open_status = 0;
    s.viewports = std::max(1, viewports);
    s.eyes.assign(eyes.begin(), eyes.end());
    s.colours.assign(colours.begin(), colours.end());
    s.options.assign(options.begin(), options.end());
    s.up_axes.assign(up_axes.begin(), up_axes.end());
    s.drawing.assign(drawing.begin(), drawing.end());
    dialogue_state().panels = dialogue::PanelState{};
    // Paper A4 portrait, the dialogue's colours, colour 0 from the 25th
    // colour word, the learn store and buttons empty.
    set_paper_size("A4", "P");
    add_default_colours();
    if (colours.size() >= 25) set_colour_zero(colours[24]);
    learn_clear();
    // The package's text escape "@" (every text from data has it doubled),
    // character set 1 and font 1 for the panels.
    CESCAP('@');
    CLANG(1);
    CFONT(1);
}

namespace {

// Opens the display; false (status 23 kept, notice given) when it cannot.
bool open_display() {
    auto& s = dialogue_state().setup;
    s.open_status = 0;
    s.open_failure.clear();
    if (!s.display) s.display = s.next_display ? std::move(s.next_display) : dialogue::make_window_display();
    const std::string title = dialogue::window_title(s.name, s.version);
    std::string reason;
    s.open_status = s.display->open(s.geometry, title, reason);
    if (s.open_status == 0) return true;
    s.open_status = kStatusDisplayFailed;
    s.open_failure = reason;
    s.display.reset();
    std::cerr << "Cannot open display" << (reason.empty() ? "" : " (" + reason + ")")
              << ": the line interface is used.\n";
    return false;
}

}  // namespace

void PICSWI(int on) {
    DialogueState& d = dialogue_state();
    auto& s = d.setup;
    if (on != 1) {
        if (s.display) s.display->close();
        s.display.reset();
        s.on = false;
        return;
    }
    // Batch and command-mode runs never set the dialogue up: no window.
    if (s.on || !s.initialised) return;
    if (!s.switched_on_once) {
        s.geometry = dialogue::switch_on_geometry();
        dialogue::define_dialogue_windows();
    }
    if (!open_display()) {
        s.on = false;
        return;
    }
    s.switched_on_once = true;
    s.on = true;
    s.tools = {s.display_type == 72 ? 211 : 201, -1, -1};
    dialogue::PWDSIZ();
}

void PICACT(bool& flag) { flag = dialogue_state().setup.on; }

}  // namespace brx::graphics
