// The window side's state and its reset to program load.
//
// What holds: the reset ends an open print job (printed, not dropped)
// before the windows go, and releases the backend before the surfaces it
// was given (window_layer_reset); only then is the state made new.
#include "graphics/window/internal/state.h"

namespace brx::graphics {

namespace {

WindowSideState& state_storage() {
    static WindowSideState s;
    return s;
}

}  // namespace

WindowSideState& window_side_state() { return state_storage(); }

void graphics_window_reset() {
    printer_layer_reset();
    window_layer_reset();
    window_side_state() = WindowSideState{};
}

}  // namespace brx::graphics
