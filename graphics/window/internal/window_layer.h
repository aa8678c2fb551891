// The graphics window layer's state (one member of WindowSideState) and the
// routines its files share: the window table, the event record written by
// the window procedure, the backend in use and the events the layer holds
// back for later (posted messages, pasted characters, events looked at by
// the abort test).
//
// Windows on the display and areas inside them: a top-level window (a
// popup, or a window whose parent is no window of the layer) is a window of
// the backend. A child window (mode 2, or mode 3 with a parent handle that
// is a window of the layer) is an area of its parent kept by the layer
// alone: its place, size, visibility and stacking are fields of its record,
// and the backend never hears of it. Each top-level window shows one image,
// `shown`, composed by the layer from its own surface and the surfaces of
// its visible descendants at their places (compose_window); the backend is
// given that surface, and write_window_png writes the same composition, so
// that the offscreen PNG is what the screen shows.
//
// What holds:
//  - window numbers 1..kMaxWindows index `windows`; slot 0 is never used and
//    every routine checks a number before it indexes;
//  - a record in use has a surface of surface_w x surface_h, at least the
//    client size when it has backing store, exactly the client size when
//    it has none. A window made hidden has no surface yet (only its size):
//    it is made, filled once at the size the window has by then, at the
//    first drawing, clearing or showing (window_context), so that a window
//    laid out before it is seen is not filled twice;
//  - a top-level window's `shown` surface has its client size; the backend
//    was given it with set_surface and is told before it goes away. Every
//    change of a pixel a top-level window shows (drawing in it or in a
//    descendant, a child moved, resized, shown, hidden or raised) adds the
//    rectangle to its `dirty` area; present_pending composes those areas
//    and hands them to the backend, each rectangle of the area alone (a
//    change at the top and one at the right of a window do not compose
//    all that lies between them again);
//  - the parent chain of a child ends at a top-level window within
//    kMaxWindows steps (a child is never its own ancestor); a child whose
//    chain breaks (a parent released) is shown nowhere;
//  - pointer events of a top-level window go to the innermost visible
//    child under the pointer (the last raised on top), in its own client
//    pixels; while a window holds the pointer (a rubber band) they all go
//    to it. Keys go to the top-level window, which has the focus;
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

// The part of a window's image changed: a few rectangles, each made of the
// changed rectangles that touch it; past kMost of them, one that holds all.
struct DirtyArea {
    static constexpr std::size_t kMost = 8;
    std::vector<DeviceRect> rects;
    [[nodiscard]] bool empty() const { return rects.empty(); }
    void add(DeviceRect r);
    void clear() { rects.clear(); }
};

struct WindowRecord {
    bool in_use = false;  // created and not yet released (control code 1)
    bool exists = false;  // the window itself lives (cleared when destroyed)
    int mode = 0;
    int parent = 0;       // the window this one is an area of; 0: a top-level window
    int x = 0, y = 0;     // a child's client area in its parent's client area
    bool visible = false;
    int order = 0;        // a child's stacking among its siblings: the highest on top
    std::int64_t handle = 0;  // a child's handle (the layer's own)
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
    int cursor_shown = 0;  // the cursor shape the window shows now
    // A top-level window only: the composed image the backend shows, and
    // the part of it changed since the backend was last told.
    SurfacePtr shown;
    int shown_w = 0, shown_h = 0;
    DirtyArea dirty;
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
    ScreenInfo offscreen_screen{1280, 1024, 339, 24, 1};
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
    int last_order = 0;     // the stacking order last handed out
    int captured = 0;       // the window holding the pointer (a rubber band), 0 none
    int pointer_window = 0; // the window under the pointer at its last move
    std::deque<HeldEvent> inbox;
    std::function<void(const WindowEventRecord&)> text_events;
    std::function<void(bool)> open_hook;  // told of every open's outcome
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
// The backend's modal message box; a display lost while it was up is known
// after it (the safe answer, No or OK, is then given). The safe answer at
// once without a live backend.
[[nodiscard]] int modal_box(int kind, std::string_view caption, std::string_view text, BoxButtons buttons);
// Size handling of a window whose client area is now WIDTH x HEIGHT.
void window_resized(int n, int width, int height);
// Note the changed rectangle R (client pixels) of window N; present_pending()
// composes every such rectangle of the top-level windows and hands it to
// the backend (each pump does so before it takes events, as a window system
// shows changes only from its event loop).
void present_window(int n, const DeviceRect& r);
void present_pending();

// --- the window tree (window_tree.cpp) ---
[[nodiscard]] bool is_child(const WindowRecord& w);
// The top-level window N is shown in (N itself for a top-level window), 0
// when its parent chain is broken; OX, OY: N's client origin in it.
[[nodiscard]] int top_level_of(int n, int& ox, int& oy);
// The window of the layer whose handle (the backend's, or a child's own)
// is HANDLE, 0 when none.
[[nodiscard]] int window_of_handle(std::int64_t handle);
// The handle of child window N.
[[nodiscard]] std::int64_t child_handle(int n);
// Window N is gone: its descendants go with it (they stay in the table,
// not existing, until released).
void children_gone(int n);
// Window N's area in its parent changed (moved, resized, shown, hidden,
// raised, made or released): the parent shows it anew there.
void child_area_changed(int n, const DeviceRect& before);
// Window N and its visible descendants as they are seen, composed into CR
// with N's client origin at (OX, OY), inside CLIP.
void compose_window(cairo_t* cr, int n, int ox, int oy, const DeviceRect& clip);
// SURFACE as the PNG file PATH: put in place only when complete, and only
// where it replaces nothing but a PNG. False (PATH as it was) otherwise.
[[nodiscard]] bool save_png(cairo_surface_t* surface, const std::string& path);
// A file made afresh from PATH, whose six X before its last SUFFIX
// characters become random letters (PATH then names it): created
// exclusively, no symbolic link followed, with mode 0644 less the umask as
// every other output of the program; -1 and errno when it cannot be made.
[[nodiscard]] int make_fresh_file(std::string& path, std::size_t suffix);
// A pointer event of a top-level window handed to the window under the
// pointer (or the one holding it), in that window's client pixels.
void route_pointer(WindowEventRecord& e);
// The cursor shape window N shows (the backend shows the shape of the
// window under the pointer).
void show_cursor(int n, int shape);
// Window N holds the pointer (ON) or lets it go.
void hold_pointer(int n, bool on);
// Window N and its descendants must be painted in R (client pixels of N):
// a window without backing store is cleared there and reports state 2.
void expose_tree(int n, const DeviceRect& r);
// Fill the whole surface of window N with its background.
void clear_surface(int n);
// The drawing context of window N, its surface made first when it was put
// off; null when N is no window in use or the surface cannot be had.
cairo_t* window_context(int n);

// Latin-1 words (low byte) as UTF-8.
[[nodiscard]] std::string latin1_to_utf8(std::span<const std::int32_t> words, int count);

}  // namespace brx::graphics
