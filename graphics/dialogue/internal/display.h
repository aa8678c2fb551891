// The dialogue's display: what the set-up, the panels and the input loop
// need of the graphics window, in the dialogue's own terms (device windows
// 1 to 7, rectangles in pixels of the parent, origin top left, y
// downward), and the panel pictures the panels draw.
//
// The display in use is the package's window device (type 72): it opens
// the device with NITDEV, lays out device windows with RSZDWI / MOVDWI,
// draws each panel as a picture of its own in the panel buffer and waits
// with INWAIT on the dialogue's tool list. Tests put a display of their own
// in its place (set_display) to drive the input loop with events.
//
// What holds:
//  - a panel picture holds texts exactly as they are to be drawn: a text
//    from data has its escape characters doubled before it gets here;
//  - a pick is judged on the pick areas of the panel pictures last shown:
//    the dialogue knows where it drew each button, so a pick needs no
//    round trip through the package;
//  - wait() always gives an event; kind 0 means that no input tool
//    answered.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brx::graphics::dialogue {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    [[nodiscard]] int width() const { return right - left; }
    [[nodiscard]] int height() const { return bottom - top; }
    [[nodiscard]] bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Colour numbers of the dialogue.
inline constexpr int kColourPicture = 21;
inline constexpr int kColourDarkEdge = 22;
inline constexpr int kColourPanelFace = 23;
inline constexpr int kColourLightEdge = 24;
inline constexpr int kColourText = 21;
inline constexpr int kColourGreyText = 22;

// Frame kinds: 1 raised, 2 sunken, 3 filled and raised, 4 filled and
// sunken, 5 filled only.
struct Frame {
    Rect r;
    int kind = 1;
};
struct Line {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int colour = kColourDarkEdge;
};
struct Text {
    int x = 0, y = 0;          // start of the baseline
    std::string text;          // as drawn (escapes doubled already)
    int colour = kColourText;
    bool slanted = false;
    int height = 0;            // pixels; 0: the picture's text height
};
struct PickArea {
    Rect r;
    int outer = 0;  // outer name (4094 a menu entry ...)
    int inner = 0;  // inner name (the entry's position ...)
};

struct PanelPicture {
    int window = 0;   // device window 2..7
    int picture = 0;  // picture number
    bool clear = true;
    int text_height = 0;  // pixels
    std::vector<Frame> frames;
    std::vector<Line> lines;
    std::vector<Text> texts;
    std::vector<PickArea> picks;
};

// Event kinds as the window layer gives them.
inline constexpr int kEvButton = 1;
inline constexpr int kEvCharacter = 2;
inline constexpr int kEvFunctionKey = 3;
inline constexpr int kEvOtherKey = 4;
inline constexpr int kEvMotion = 5;
inline constexpr int kEvResize = 11;
inline constexpr int kEvRedraw = 12;
inline constexpr int kEvClose = 13;
// The display is gone (the package was shut down by an error): the dialogue
// switches itself off and the input ends.
inline constexpr int kEvLost = -1;

struct DisplayEvent {
    int kind = 0;  // 0: no tool answered
    int value = 0;
    int modifiers = 0;
    int extra = 0;
    int window = 0;  // device window of the event
    int x = 0, y = 0;  // pixels in that window, origin top left
    float ux = 0.0f, uy = 0.0f;  // the same in the device window's units (y upward)
};

// The picture area's device data: its extents, metres per unit and the
// size of a pixel in units.
struct PictureExtent {
    float x = 1.0f, y = 1.0f;
    float unit_size = 0.001f;
    float resolution_x = 0.001f, resolution_y = 0.001f;
};

// Where and how the graphics window opens: x0, x1, y0, y1 in hundredths of
// the screen height.
struct WindowGeometry {
    int x0 = 30, x1 = 120, y0 = 5, y1 = 95;
    bool resize = false;
};

class Display {
public:
    virtual ~Display() = default;
    // 0, or 23 when no window could be opened (REASON says why).
    [[nodiscard]] virtual int open(const WindowGeometry& g, std::string_view title, std::string& reason) = 0;
    virtual void close() = 0;
    // Colours are defined on the display's device (the colour index table
    // then defines the dialogue's colours there): false for a display that
    // has no device of the package.
    [[nodiscard]] virtual bool defines_colours() const { return false; }
    // The device windows of the panels made, once the display is open and
    // its colours are known; the layout places them.
    virtual void create_panels() {}
    // A memory store for the dialogue's pictures opened beside the display
    // (true when there is one), and the display made the current device
    // again.
    [[nodiscard]] virtual bool open_memory_store() { return true; }
    // The picture area's device data (for the viewports of the model).
    [[nodiscard]] virtual PictureExtent picture_extent() { return {}; }
    // The names (picture number and outer name) of the application's items
    // under (X, Y) of the picture area, the first hit first.
    [[nodiscard]] virtual std::vector<std::pair<int, int>> hits(int, int) { return {}; }
    // Every kept picture of the display drawn again.
    virtual void back_draw() {}
    // Window 1 in pixels and metres per pixel (for the panels' text size).
    virtual void size(int& width, int& height, double& metres_per_pixel) = 0;
    // Everything drawn goes: every device window is cleared to its
    // background (before the windows are laid out at a new size, so that no
    // drawing of the old size stays).
    virtual void clear() = 0;
    // Device window N (2..9) placed at R in its parent, made visible and
    // input-enabled.
    virtual void place(int window, int parent, const Rect& r) = 0;
    virtual void show(const PanelPicture& picture) = 0;
    virtual void cursor(int window, int shape) = 0;
    virtual void pointer_moves(bool on) = 0;
    // Resize, repaint and close are reported only while this is on.
    virtual void window_events(bool on) = 0;
    virtual DisplayEvent wait() = 0;
    // The printable characters already waiting (a paste, keys typed
    // ahead), taken without waiting, in UTF-8. The first event that is not
    // one stays for the next wait. None by default.
    virtual std::string waiting_characters() { return {}; }
    // Repaint device window N from what it holds.
    virtual void redraw(int window) = 0;
};

// The package's window device.
std::unique_ptr<Display> make_window_display();
// Tests: the display the next PICSWI(1) opens (null: the window device).
void set_display(std::unique_ptr<Display> display);

}  // namespace brx::graphics::dialogue
