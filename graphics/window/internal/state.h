// The window side's one state struct: the graphics window layer, the
// printer layer and the GUI shell with its text windows.
//
// What holds:
//  - every mutable word of the window side is a field of WindowSideState,
//    reached through window_side_state() (each part through its own
//    accessor: window_layer(), printer_state(), the shell's shell());
//  - the graphics kernel's TRAW and NITPKG never touch it: windows, print
//    jobs and text windows belong to the run, not to the package;
//    graphics_window_reset() alone returns it to the state at program load.
#pragma once

#include "graphics/window/internal/printer.h"
#include "graphics/window/internal/shell_state.h"
#include "graphics/window/internal/window_layer.h"

namespace brx::graphics {

struct WindowSideState {
    ShellState shell;  // the GUI shell and its text windows
    PrinterState printer;
    WindowLayerState window_layer;
};

WindowSideState& window_side_state();

}  // namespace brx::graphics
