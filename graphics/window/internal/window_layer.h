// The graphics window layer's state (one member of WindowSideState) and the
// routines its files share: the window table, the event record written by
// the window procedure, the backend in use and the events the layer holds
// back for later (posted messages, pasted characters, events looked at by
// the abort test).
//
// What holds:
//  - window numbers 1..kMaxWindows index `windows`; slot 0 is never used and
//    every routine checks a number before it indexes;
//  - a record in use has a surface of surface_w x surface_h, at least the
//    client size when it has backing store, exactly the client size when
//    it has none; the backend was given that surface with set_surface and
//    is told before the surface goes away. A window made hidden has no
//    surface yet (only its size): it is made, filled once at the size the
//    window has by then, at the first drawing, clearing or showing
//    (window_context), so that a window laid out before it is seen is not
//    filled twice;
//  - the backend is released before the surfaces it was given (reset order
//    in window_layer_reset), and never called after the display was lost;
//  - the events in `inbox` come before any the backend still holds, so a
//    paste's characters and the close and destroy notes are seen in the
//    order they were made.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/window/internal/canvas.h"
#include "graphics/window/window.h"
#include "graphics/window/window_backend.h"

namespace brx::graphics {

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextPtr = std::unique_ptr<cairo_t, ContextRelease>;

// Window states: 0 quiet, 1 resized, 2 must be redrawn; +10 a close request
// is pending.
inline constexpr int kClosePending = 10;

struct WindowRecord {
    bool in_use = false;  // created and not yet released (control code 1)
    bool exists = false;  // the window itself lives (cleared when destroyed)
    int mode = 0;
    SurfacePtr surface;
    ContextPtr cr;
    int surface_w = 0, surface_h = 0;
    int client_w = 0, client_h = 0;
    bool backing = false;
    bool recording = false;  // metafile recording asked for: kept as a flag only
    int background = 0;
    int state = 0;
    int cursor = -1;
    int max_x = 0, max_y = 0;
    DeviceRect dirty;  // drawn since the backend was last told
};

// The last event of any graphics window.
struct WindowEvent {
    int code = 0;  // 0 none, 3 press, 4 release, 5 move, 7 character, 9 function key, 10 other key, 98, 99
    int value = 0;
    int x = 0, y = 0;
    int window = 0;  // the window of the last pointer (or key) event
    bool left_down = false, right_down = false;
    int last_window = 0;
    int modifiers = 0;
};

// An event taken from the backend or made by the layer itself; POSTED 98 or
// 99 marks the layer's own close and destroy notes.
struct HeldEvent {
    WindowEventRecord record;
    int posted = 0;
};

struct WindowLayerState {
    // --- backend choice ---
    bool offscreen_requested = false;
    std::string offscreen_script;
    std::string offscreen_png_dir;
    std::string gtk_module_path;
    std::optional<std::string> offscreen_clipboard;
    int offscreen_answer = 0;
    std::string failure;
    // --- layer ---
    std::int64_t parent = 0, instance = 0;
    bool opened = false;
    bool display_lost = false;
    ScreenInfo screen;
    int colour_count = 256;
    bool background_black = true;
    Canvas canvas;
    int current = 0;
    std::array<WindowRecord, kMaxWindows + 1> windows{};
    WindowEvent event;
    bool hot_key_registered = false;
    int hot_key_pending = 0;
    int event_switch = 0;
    std::vector<float> echo_x, echo_y;
    std::deque<HeldEvent> inbox;
    std::function<void(const WindowEventRecord&)> text_events;
    // Declared last, so that it goes before the surfaces it shows.
    std::unique_ptr<WindowBackend> backend;
};

WindowLayerState& window_layer();

[[nodiscard]] inline bool valid_window(int n) { return n >= 1 && n <= kMaxWindows; }
// The record of window N when it is in use, else null.
WindowRecord* window_record(int n);

// Backends (window_offscreen.cpp, window_open.cpp).
[[nodiscard]] std::unique_ptr<WindowBackend> make_offscreen_backend(const std::string& script,
                                                                    const std::string& png_dir, std::string& reason);
[[nodiscard]] std::unique_ptr<WindowBackend> choose_backend(std::string& reason);

// The window procedure: one event into the window table and WindowEvent.
void window_procedure(const HeldEvent& event);
// The next event: the held ones first, then the backend's (WAIT: block).
[[nodiscard]] bool take_event(bool wait, HeldEvent& event);
// Size handling of a window whose client area is now WIDTH x HEIGHT.
void window_resized(int n, int width, int height);
// Note the changed rectangle of window N; present_pending() hands every
// such rectangle to the backend (each pump does so before it takes events,
// as a window system shows changes only from its event loop).
void present_window(int n, const DeviceRect& r);
void present_pending();
// Fill the whole surface of window N with its background.
void clear_surface(int n);
// The drawing context of window N, its surface made first when it was put
// off; null when N is no window in use or the surface cannot be had.
cairo_t* window_context(int n);

// The code points of a UTF-8 text (a byte that starts no valid sequence
// counts as itself).
[[nodiscard]] std::vector<int> utf8_code_points(std::string_view text);
// Latin-1 words (low byte) as UTF-8.
[[nodiscard]] std::string latin1_to_utf8(std::span<const std::int32_t> words, int count);

}  // namespace brx::graphics
