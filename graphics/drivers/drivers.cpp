// The driver library's state and its registration in the kernel's device
// table.
//
// What holds: registering is the only contact between this library and the
// kernel's table; calling it again replaces the entries with the same ones.
#include "graphics/drivers/drivers.h"

#include "graphics/drivers/internal/state.h"

namespace brx::graphics {

DriversState& drivers_state() {
    static DriversState s;
    return s;
}

void drivers_reset() { drivers_state() = DriversState{}; }

int register_file_drivers() {
    int failed = 0;
    if (register_driver(kTypeMemoryStore, &DRVMEM) != kRegistered) ++failed;
    if (register_driver(kTypeNeutralFile, &DRVNEU) != kRegistered) ++failed;
    failed += register_plot_drivers();
    failed += register_window_drivers();
    return failed;
}

void DRVWIN(int operation) { drivers_state().window.entry(operation); }
void DRVPRN(int operation) { drivers_state().printer.entry(operation); }

int register_window_drivers() {
    int failed = 0;
    if (register_driver(kTypeWindow, &DRVWIN) != kRegistered) ++failed;
    if (register_driver(kTypePrinter, &DRVPRN) != kRegistered) ++failed;
    return failed;
}

}  // namespace brx::graphics
