// The set-up of the graphic dialogue: the picture state that PWDTIT, PICNIT
// and PICSWI keep, the window geometry, the dialogue's four device slots
// and the display in use.
//
// A slot's states: 0 free, 1 open but not current, 2 to be opened (made
// current), 3 open and current. make_device_current moves the slots,
// INIDEV opens the first slot waiting in state 2 (or selects the one in
// state 3), IGDEV names the type of the current one.
//
// What holds:
//  - graphics is on only while a display is open: a failed opening (23)
//    leaves it off, so PICACT answers false and PICINP status 0;
//  - at most one slot is in state 2 or 3, and no more than four devices
//    are ever in the slots: a fifth is refused with message -1012;
//  - the geometry from WINDOW-SIZE p is computed with p clamped to 40..100,
//    halves rounded away from zero; a WINDOW-SIZE that is not a whole
//    number is refused with a message and the default geometry is used.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dialogue/internal/display.h"

namespace brx::graphics::dialogue {

inline constexpr int kStatusDisplayFailed = 23;
inline constexpr int kDialogueSlots = 4;
inline constexpr int kDisplayType = 72;
inline constexpr int kMemoryStoreType = 0;

struct DeviceSlot {
    int type = -1;  // device type code, -1 free
    int state = 0;
};

struct SetupState {
    bool on = false;
    bool switched_on_once = false;
    std::string name = std::string(10, ' ');
    std::string version = std::string(10, ' ');
    bool initialised = false;  // PICNIT ran
    int display_type = 72;
    WindowGeometry geometry{};
    int open_status = 0;  // 23: the last opening of the display failed
    std::string open_failure;
    std::array<int, 3> tools{201, -1, -1};
    std::array<DeviceSlot, kDialogueSlots + 1> slots{};  // 1 to 4
    int current_slot = 0;                                // 0 until a device is opened
    bool memory_store = false;                           // the memory store is open
    int viewports = 1;
    std::vector<float> eyes, drawing;
    std::vector<int> colours, options, up_axes;
    std::unique_ptr<Display> display;
    std::unique_ptr<Display> next_display;  // tests
};

// The slots make a device of TYPE current (types agree modulo 100): it
// takes the slot it had, or a free one, in state 2 (to be opened) or 3
// (open); the slot current before goes to state 1. With every slot taken by
// other devices, message -1012 with severity 4 and nothing changes.
void make_device_current(int type);
// The type of slot K (1 to 4) and its state, for tests.
[[nodiscard]] const DeviceSlot& device_slot(int k);

// Geometry for WINDOW-SIZE PERCENT (any value; clamped to 40..100).
[[nodiscard]] WindowGeometry window_geometry(int percent);
// Geometry for the run: WINDOW-SIZE when given, else 10, 125, 20, 100;
// the resize flag set.
[[nodiscard]] WindowGeometry switch_on_geometry();
// The window title: name (10 characters), a blank and the version, padded
// to 21 characters.
[[nodiscard]] std::string window_title(std::string_view name, std::string_view version);

}  // namespace brx::graphics::dialogue
