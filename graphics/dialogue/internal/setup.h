// The set-up of the graphic dialogue: the picture state that PWDTIT, PICNIT
// and PICSWI keep, the window geometry, and the display in use.
//
// What holds:
//  - graphics is on only while a display is open: a failed opening (23)
//    leaves it off, so PICACT answers false and PICINP status 0;
//  - the geometry from WINDOW-SIZE p is computed with p clamped to 40..100,
//    halves rounded away from zero.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dialogue/internal/display.h"

namespace brx::graphics::dialogue {

inline constexpr int kStatusDisplayFailed = 23;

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
    int viewports = 1;
    std::vector<float> eyes, drawing;
    std::vector<int> colours, options, up_axes;
    std::unique_ptr<Display> display;
    std::unique_ptr<Display> next_display;  // tests
};

// Geometry for WINDOW-SIZE PERCENT (any value; clamped to 40..100).
[[nodiscard]] WindowGeometry window_geometry(int percent);
// Geometry for the run: WINDOW-SIZE when given, else 10, 125, 20, 100;
// the resize flag set.
[[nodiscard]] WindowGeometry switch_on_geometry();
// The window title: name (10 characters), a blank and the version, padded
// to 21 characters.
[[nodiscard]] std::string window_title(std::string_view name, std::string_view version);

}  // namespace brx::graphics::dialogue
