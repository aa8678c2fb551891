// Set-up of the graphic dialogue and its display device: the program's name
// and version for the title (PWDTIT), the picture environment (PICNIT),
// graphics on and off (PICSWI, PICACT), and the dialogue's device slots
// with their opening (INIDEV, IGDEV).
//
// States of the dialogue: off at load; PICNIT sets the defaults (the
// picture tools too) and leaves it off, the display waiting in slot 1;
// PICSWI(1) opens the display (INIDEV), defines and lays out the panels,
// opens the memory store beside it and turns it on; a failed opening (23)
// reports a one-line notice on standard error and leaves it off, so the
// line interface runs; PICSWI(other) closes the display, its slot waiting
// again, and turns it off; a later PICSWI(1) opens it again with the same
// window table.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "base/cmdline.h"
#include "base/message.h"
#include "graphics/dialogue/dialogue.h"
#include "graphics/dialogue/internal/picture_messages.h"
#include "graphics/dialogue/internal/picture_tools.h"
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

void make_device_current(int type) {
    SetupState& s = dialogue_state().setup;
    const auto same = [type](const DeviceSlot& slot) { return slot.type >= 0 && slot.type % 100 == type % 100; };
    // Worked out on a copy: a device that finds no slot changes nothing.
    std::array<DeviceSlot, kDialogueSlots + 1> slots = s.slots;
    bool placed = false;
    for (int k = 1; k <= kDialogueSlots; ++k) {
        DeviceSlot& slot = slots.at(static_cast<std::size_t>(k));
        if ((slot.state == 2 || slot.state == 3) && same(slot)) {
            slot.type = type;
            placed = true;
            break;
        }
        if (slot.state == 3) {
            slot.state = 1;
        } else if (slot.state == 2) {
            slot = placed ? DeviceSlot{} : DeviceSlot{type, 2};
            placed = true;
        } else if (slot.state == 1 && same(slot)) {
            slot = DeviceSlot{type, 3};
            placed = true;
        } else if (!placed && ((slot.state == 0 && same(slot)) || slot.type == -1)) {
            slot = DeviceSlot{type, 2};
            placed = true;
        }
    }
    if (!placed) {
        PICMSG(-1012);
        MSGUSE(4);
        return;
    }
    s.slots = slots;
}

const DeviceSlot& device_slot(int k) { return dialogue_state().setup.slots.at(static_cast<std::size_t>(k)); }

std::string window_title(std::string_view name, std::string_view version) {
    return fixed(fixed(name, 10) + " " + std::string(version.substr(0, std::min<std::size_t>(version.size(), 10))),
                 21);
}

void set_display(std::unique_ptr<Display> display) { dialogue_state().setup.next_display = std::move(display); }

}  // namespace dialogue

using dialogue::DeviceSlot;
using dialogue::kDialogueSlots;
using dialogue::kDisplayType;
using dialogue::kMemoryStoreType;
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
    // The display waits in slot 1; the others are free.
    s.slots.fill(DeviceSlot{});
    s.slots[1] = DeviceSlot{display_type, 2};
    s.current_slot = 0;
    // The window table and the button table emptied; the picture tools
    // (paper A4 portrait, the dialogue's colours and an empty colour index
    // table, the viewports with their views, the learn store and the
    // selection) as the start values give them.
    dialogue_state().panels = dialogue::PanelState{};
    picture_tools_nit(eyes, colours, up_axes, drawing, viewports);
    // The package's text escape "@" (every text from data has it doubled),
    // character set 1 and font 1 for the panels.
    CESCAP('@');
    CLANG(1);
    CFONT(1);
}

namespace {

// The colour kind of a device type: 3 the window, 6 the dummy display, 1
// the devices whose colours are defined on demand.
int colour_kind(int type) {
    if (type % 100 == kDisplayType) return 3;
    if (type == 1 || type == 101) return 6;
    return 1;
}

// Opens the display; false (status 23 kept, notice given) when it cannot.
bool open_display() {
    auto& s = dialogue_state().setup;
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

// The model's viewports laid out on the picture area as it is now.
void lay_out_viewports() {
    const auto& s = dialogue_state().setup;
    if (!s.display) return;
    const dialogue::PictureExtent e = s.display->picture_extent();
    viewport_layouts(e.x, e.y, e.unit_size, e.resolution_x, e.resolution_y);
    static_cast<void>(update_viewport_flags());  // develop mode, which nothing sets, is refused with its message
    dialogue_text_metrics(e.x, e.y, e.unit_size);
}

// Slot K's device opened: the display, the memory store, or the dummy
// display (which has nothing to open). False when the display cannot be.
bool open_slot(int k) {
    auto& s = dialogue_state().setup;
    DeviceSlot& slot = s.slots.at(static_cast<std::size_t>(k));
    if (slot.type % 100 == kDisplayType) {
        if (!open_display()) return false;
    } else if (slot.type == kMemoryStoreType) {
        s.memory_store = s.display && s.display->open_memory_store();
    }
    slot.state = 3;
    // The dialogue's colours on the device: the window's colour table
    // defined from the named colours, the others by their kind.
    const bool define = slot.type % 100 == kDisplayType && s.display && s.display->defines_colours();
    ICLTAB(define ? 1 : 0, colour_kind(slot.type));
    if (slot.type % 100 == kDisplayType) {
        s.display->create_panels();
        dialogue::PWDSIZ();
        lay_out_viewports();
    }
    return true;
}

// The picture state after an opening: the emphasis limit, the model extent
// unset, the application's items forgotten.
void clear_picture_state() {
    DialogueState& d = dialogue_state();
    if (d.paper_colours.colour_kind == 1) d.paper_colours.device_index.fill(-1);
    d.selection.emphasis_limit = 100;
    d.selection.emphasis_flag = false;
    d.selection.item_of_name.clear();
    d.selection.items.clear();
    d.selection.selected.clear();
    d.selection.selected_name.clear();
    d.panels.menu_shown = false;
    d.viewports.extent_set = false;
}

}  // namespace

int INIDEV() {
    auto& s = dialogue_state().setup;
    s.open_status = 0;
    int waiting = 0, open = 0;
    for (int k = kDialogueSlots; k >= 1; --k) {
        const int state = s.slots.at(static_cast<std::size_t>(k)).state;
        if (state == 2) waiting = k;
        if (state == 3) open = k;
    }
    if (waiting == 0 && open == 0) {
        PICMSG(-1013);
        MSGSYS("INIDEV");
    }
    const int previous = s.current_slot;
    s.current_slot = waiting != 0 ? waiting : open;
    set_colour_slot(s.current_slot);
    if (waiting != 0 && !open_slot(waiting)) {
        s.slots.at(static_cast<std::size_t>(waiting)).state = 2;
        s.current_slot = previous;
        return kStatusDisplayFailed;
    }
    // Another device current: the colour index table is its kind's (its
    // colours were defined when it was opened).
    if (waiting == 0 && s.current_slot != previous)
        ICLTAB(0, colour_kind(s.slots.at(static_cast<std::size_t>(s.current_slot)).type));
    return 0;
}

int IGDEV() {
    const auto& s = dialogue_state().setup;
    for (int k = 1; k <= kDialogueSlots; ++k) {
        const DeviceSlot& slot = s.slots.at(static_cast<std::size_t>(k));
        if (slot.state == 2 || slot.state == 3) return slot.type;
    }
    PICMSG(-1013);
    MSGSYS("IGDEV");
}

void PICSWI(int on) {
    DialogueState& d = dialogue_state();
    auto& s = d.setup;
    if (on != 1) {
        // The display is released; its slot waits to be opened again.
        if (s.display) s.display->close();
        s.display.reset();
        s.memory_store = false;
        for (DeviceSlot& slot : s.slots) {
            if (slot.state == 3 || slot.state == 1) slot.state = slot.type % 100 == kDisplayType ? 2 : 0;
        }
        viewports_device_closed();
        s.on = false;
        return;
    }
    // Batch and command-mode runs never set the dialogue up: no window.
    if (s.on || !s.initialised) return;
    if (!s.switched_on_once) {
        s.geometry = dialogue::switch_on_geometry();
        dialogue::define_dialogue_windows();
    }
    dialogue::make_device_current(s.display_type);
    s.on = true;
    if (INIDEV() != 0) {
        s.on = false;
        return;
    }
    s.switched_on_once = true;
    // The memory store beside the display, then the display current again.
    dialogue::make_device_current(kMemoryStoreType);
    static_cast<void>(INIDEV());
    dialogue::make_device_current(s.display_type);
    static_cast<void>(INIDEV());
    clear_picture_state();
    s.tools = {s.display_type % 100 == kDisplayType ? 211 : 201, -1, -1};
}

void PICACT(bool& flag) { flag = dialogue_state().setup.on; }

}  // namespace brx::graphics
