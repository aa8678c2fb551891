// What the kernel lets the pick service see: the current slot with its
// storage mode, capabilities, selected device window and routing, the
// window and viewport, the kept records of a slot, and the device's driver.
//
// What holds: nothing here changes the kernel's state; kept_records checks
// every block's trailer marker before its directory is used (code 194).
#include "graphics/internal/state.h"

namespace brx::graphics {

PickView pick_view() {
    const GraphicsState& s = graphics_state();
    PickView v;
    if (s.current_slot > 0) {
        const auto slot = static_cast<std::size_t>(s.current_slot - 1);
        v.slot = s.current_slot;
        v.storage_mode = s.slot_answer[slot][0];
        v.capability_a = s.slot_answer[slot][1];
        v.selected_window = s.slot_window[slot];
    }
    v.also_to_device = s.route_pick_and_device || s.route_device;
    v.picture_open = s.open_picture != 0;
    v.window_set = s.window_dim > 0;
    v.viewport_set = s.viewport_dim > 0;
    for (std::size_t a = 0; a < 3; ++a) {
        v.window[2 * a] = s.win_extent[a];
        v.window[2 * a + 1] = s.win_centre[a];
        v.viewport[2 * a] = s.vp_extent[a];
        v.viewport[2 * a + 1] = s.vp_centre[a];
    }
    return v;
}

std::vector<KeptRecord> kept_records(int slot) {
    std::vector<KeptRecord> out;
    if (slot < 1 || slot > kSlots || graphics_state().list_head == 0) return out;
    for (const RecordRef& r : slot_records(slot)) out.push_back(KeptRecord{r.block, r.position, r.picture});
    return out;
}

void call_device_driver(int operation) {
    if (graphics_state().current_slot > 0) DRVDSP(operation);
}

}  // namespace brx::graphics
