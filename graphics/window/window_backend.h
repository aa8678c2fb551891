// The system side of the graphics window layer: what a backend does for the
// layer, and nothing more. Two backends fill it:
//  - the offscreen backend (built into the package): no display; windows are
//    records with a size and a title, events come from a script or a test's
//    queue, and a window is written as PNG on request;
//  - the GTK backend, a module of its own (brendax-gtk.so, built beside the
//    program and loaded with dlopen when the first window opens, so that a
//    run that opens no window never loads GTK). The module exports one C
//    entry, brx_gtk_backend_create (below), and includes no other header of
//    the program.
//
// What holds:
//  - a backend window is a top-level window of the layer: the layer's child
//    windows are areas it draws inside their parent, and a backend never
//    hears of them (it is asked for windows of mode 1, or of mode 3 or 4
//    with a parent handle that is no window of the layer);
//  - every pixel is drawn by the layer itself, with cairo: a window shows
//    the image surface the layer composes for it (format
//    CAIRO_FORMAT_RGB24). A backend only shows that surface: present() says
//    which rectangle changed, and on every draw or expose the backend
//    paints the window from the surface it was given last. So the offscreen
//    PNG and the GTK window show the same pixels;
//  - the backend never calls back into the layer while the layer is not
//    inside one of the backend's pump calls (next_event, message_box): one
//    thread, and window messages are taken only there;
//  - window numbers are the layer's (1..kMaxWindows); text window numbers
//    are the shell's (1..kMaxTextWindows); a backend refuses others;
//  - texts cross as UTF-8 std::string_view (the layer converts its one
//    character per word Latin-1 texts); a typed character crosses as its
//    Unicode code point, whatever its size;
//  - a backend reports the loss of its display (the X server went away) as
//    a kDisplayLost event and answers every later call harmlessly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace brx::graphics {

inline constexpr int kMaxWindows = 10;
// How long a paste waits for the owner of the clipboard to answer
// (milliseconds).
inline constexpr int kPasteWaitMs = 2000;
inline constexpr int kMaxTextWindows = 10;

struct ScreenInfo {
    int width = 1024;        // pixels
    int height = 768;
    int width_mm = 270;      // millimetres
    int bits_per_pixel = 24;
    int planes = 1;
    // The work area: the screen less what the desktop keeps for itself (its
    // panels); a width of 0 means the whole screen.
    int work_x = 0, work_y = 0, work_width = 0, work_height = 0;
};

// How a graphics window is made.
struct WindowSpec {
    int mode = 1;            // 1 popup, 3 child of a foreign native handle, 4 adopt (all top level)
    int parent = 0;          // the native handle (modes 3, 4)
    int x = 0, y = 0;        // top-left corner of the client area in screen pixels
    int width = 640, height = 480;  // client area in pixels
    bool hidden = false;
    bool border = false;
    std::string title;
};

enum class EventKind : int {
    kNone = 0,
    kCharacter,       // value = Unicode code point (control characters as typed: 3 Ctrl+C, 13 Enter, 8, 127 ...)
    kPaste,           // Ctrl+V: the layer takes the clipboard text itself
    kFunctionKey,     // value = 1..16
    kOtherKey,        // value = the key code of the layer (33..47: Page Up, Page Down, End, Home, arrows, ...)
    kPress,           // value = button 1 (left) or 2 (right); x, y
    kRelease,         // value = button; x, y
    kMotion,          // x, y; value = button state bits (1 left down, 2 right down)
    kResize,          // width, height: the new client size
    kExpose,          // the window must be painted (the backend painted it from the surface already)
    kCloseRequest,    // the user pressed the close box; the window is NOT destroyed
    kDestroyed,       // the window is gone (by the window system)
    kHotKey,          // Shift+Esc in a program window; value = 27
    kTextButton,      // a text window's button: window = text window number, value = button position 0..9
    kTextClosed,      // a text window was closed by the user: window = text window number
    kDisplayLost,     // the display connection ended
};

struct WindowEventRecord {
    EventKind kind = EventKind::kNone;
    int window = 0;          // graphics window number (text window number for kTextButton/kTextClosed)
    int value = 0;
    int x = 0, y = 0;        // client pixels, origin top left, y downward
    int width = 0, height = 0;
    int modifiers = 0;       // 1 Shift, 2 Caps Lock, 4 Ctrl, 8 Alt
};

// Message boxes: KIND as the shell's (100 Information, 101 Warning,
// 102 Error, 110 Help, others untitled with the error icon).
enum class BoxButtons : int { kOk = 0, kYesNo = 1 };
inline constexpr int kBoxOk = 1;
inline constexpr int kBoxYes = 6;
inline constexpr int kBoxNo = 7;

// A text window: a read-only text view with a row of buttons.
struct TextWindowSpec {
    std::string title;
    int columns = 80, rows = 24;
    std::vector<std::string> button_labels;
    std::vector<std::string> button_tooltips;
    // Frame placement: left, top, right, bottom in screen pixels; all 10
    // means "where the window system likes"; stack() moves it later.
    int left = 10, top = 10, right = 10, bottom = 10;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // "offscreen" or "gtk".
    [[nodiscard]] virtual std::string_view name() const = 0;
    [[nodiscard]] virtual ScreenInfo screen() = 0;

    // --- graphics windows ---
    // Make window N; false when the window system refused.
    [[nodiscard]] virtual bool create_window(int n, const WindowSpec& spec) = 0;
    virtual void destroy_window(int n) = 0;
    // SURFACE is the window's image surface from now on (the layer keeps
    // it alive until destroy_window or the next set_surface).
    virtual void set_surface(int n, cairo_surface_t* surface) = 0;
    // Pixels of the surface in the rectangle changed: show them.
    virtual void present(int n, int x, int y, int width, int height) = 0;
    virtual void show(int n, bool visible, bool minimise) = 0;
    virtual void raise(int n) = 0;
    virtual void move(int n, int x, int y) = 0;            // top-left corner of the client area
    virtual void resize(int n, int width, int height) = 0; // client size
    virtual void set_title(int n, std::string_view title) = 0;
    // Client size in pixels as the window system has it now.
    virtual void client_size(int n, int& width, int& height) = 0;
    // Cursor shape 0..16 of the layer's cursor table.
    virtual void set_cursor(int n, int shape) = 0;
    virtual void capture_pointer(int n, bool on) = 0;
    // A native handle for the window (mode 3 parents, HWND): nonzero.
    [[nodiscard]] virtual std::int64_t native_handle(int n) = 0;
    // Scroll the window's contents vertically by DY pixels (positive: down).
    virtual void scroll(int n, int dy) = 0;

    // --- events ---
    // The next event: with WAIT false only one already pending (false when
    // there is none), with WAIT true blocks until one arrives.
    [[nodiscard]] virtual bool next_event(bool wait, WindowEventRecord& event) = 0;
    // The clipboard's text, nothing when it holds none or its owner does
    // not answer within kPasteWaitMs (then clipboard_unanswered() is true
    // until the next call): a paste never waits longer.
    [[nodiscard]] virtual std::optional<std::string> clipboard_text() = 0;
    [[nodiscard]] virtual bool clipboard_unanswered() { return false; }
    virtual void beep() = 0;
    // Modal message box without owner; the answer kBoxOk, kBoxYes or kBoxNo.
    [[nodiscard]] virtual int message_box(int kind, std::string_view caption, std::string_view text,
                                          BoxButtons buttons) = 0;
    // The display is gone (its loss is, or was, reported as kDisplayLost):
    // the layer asks after a message box, whose loop may have met it.
    [[nodiscard]] virtual bool display_gone() { return false; }

    // --- text windows (the shell's message and print windows) ---
    [[nodiscard]] virtual bool text_create(int t, const TextWindowSpec& spec) = 0;
    virtual void text_destroy(int t) = 0;
    virtual void text_set_title(int t, std::string_view title) = 0;
    // The whole contents replaced (line ends "\n"); the view scrolls to the end.
    virtual void text_set_contents(int t, std::string_view text) = 0;
    // The first DROP_LINES lines taken away and TEXT added at the end, in
    // place (the rest of the contents stays as it is); the view scrolls to
    // the end. A message window's line costs in proportion to the line, not
    // to what the window holds.
    virtual void text_append(int t, std::string_view text, int drop_lines) = 0;
    virtual void text_show(int t) = 0;
    // Frame placement (left, top, right, bottom) as it is now.
    virtual void text_frame(int t, int& left, int& top, int& right, int& bottom) = 0;
    virtual void text_move(int t, int left, int top, int width, int height) = 0;
    // Selected characters: [start, end) in the contents; start == end when none.
    virtual void text_selection(int t, int& start, int& end) = 0;
    // Character cell of the text font in pixels.
    virtual void text_cell(int& width, int& height) = 0;
};

// Where line LINE (from 0) of a text window's TEXT begins: the length of the
// lines before it, their line ends included (the whole text when it has
// fewer lines). A cut of the oldest LINE lines takes that much away.
inline std::size_t text_line_start(std::string_view text, int line) {
    std::size_t at = 0;
    for (int l = 0; l < line && at < text.size(); ++l) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return at;
}

// CODE_POINT appended to OUT in UTF-8 (a value that is no code point
// appends nothing).
inline void append_utf8(std::string& out, int code_point) {
    const auto c = static_cast<unsigned>(code_point);
    if (code_point < 0 || c > 0x10FFFFu) return;
    if (c < 0x80u) {
        out += static_cast<char>(c);
    } else if (c < 0x800u) {
        out += static_cast<char>(0xC0u | (c >> 6));
        out += static_cast<char>(0x80u | (c & 0x3Fu));
    } else if (c < 0x10000u) {
        out += static_cast<char>(0xE0u | (c >> 12));
        out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (c & 0x3Fu));
    } else {
        out += static_cast<char>(0xF0u | (c >> 18));
        out += static_cast<char>(0x80u | ((c >> 12) & 0x3Fu));
        out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (c & 0x3Fu));
    }
}

// The GTK module's one entry: the backend, or null when no display can be
// opened (REASON then says why: "no DISPLAY or WAYLAND_DISPLAY", "cannot
// open display :99" ...).
extern "C" {
using BackendCreateEntry = WindowBackend* (*)(std::string* reason);
}
inline constexpr const char* kGtkBackendEntry = "brx_gtk_backend_create";
inline constexpr const char* kGtkModuleName = "brendax-gtk.so";

}  // namespace brx::graphics
