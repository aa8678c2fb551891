// The GUI shell's state and the text window records (the sub-struct `shell`
// of WindowSideState), and the routines the shell's two files share.
//
// What holds:
//  - at most kMaxShellTextWindows text windows exist, kept in creation order
//    (stacking and lookup); a record's backend number is its position + 1;
//    the backend's text window kMainWindowNumber is the main window;
//  - a record outlives its window: when the user closes it, the frame
//    rectangle is kept as its placement and the next text re-creates the
//    window there;
//  - the record holds the whole text (line ends "\n"); the backend holds the
//    same text: a line added is handed over alone (with the number of old
//    lines a cut took away), the whole text only when it was replaced;
//  - with a limit above 0, an append that would pass it first deletes the
//    oldest part up to the first line end from the middle on, so the newest
//    line is always kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/window/window.h"

namespace brx::graphics {

inline constexpr int kMainWindowNumber = kMaxTextWindows;         // backend text window of the main window
inline constexpr int kMaxShellTextWindows = kMaxTextWindows - 1;  // the others are text windows
inline constexpr int kMaxTextButtons = 10;
inline constexpr int kDefaultTextLimit = 10000;
inline constexpr int kShellTextLimit = 30000;

struct TextButton {
    std::string label;
    std::string tooltip;
    TextButtonCallback callback;
};

struct TextWindow {
    int number = 0;  // the backend's text window number
    std::string name;
    std::string title;
    std::string icon;
    std::vector<TextButton> buttons;
    int limit = kDefaultTextLimit;
    int rows = 24, columns = 80;
    bool hold = false;                             // append without cutting
    bool cut = false;                              // cut the oldest half at the limit (unless hold)
    bool exists = false;                           // the backend has the window
    bool shown = false;                            // shown since it was created
    std::array<int, 4> placement{10, 10, 10, 10};  // left, top, right, bottom
    std::string text;
};

struct ShellState {
    std::vector<std::unique_ptr<TextWindow>> windows;  // creation order
    std::vector<TextButton> pending;                   // taken over by the next witextw_new
    TextWindow* message = nullptr;                     // MSGWIN
    TextWindow* print = nullptr;                       // PRINTWIN
    bool stop_request = false;
    bool main_window = false;
    bool batch = false;
    // An interactive run whose window system could not be opened at the
    // shell's start: the windows come with the first open that succeeds;
    // until then the message lines wait in `early` (cut at the limit).
    bool waiting = false;
    std::string early;
    std::string caption;  // the program name and version of the titles
    std::string program;
    ShellWindowHandles handles;
};

// The backend the shell's windows live on (the window layer's); null while
// none is open or after its display was lost.
[[nodiscard]] WindowBackend* shell_backend();
// The text as it stands after appending ADD to TEXT with LIMIT (0: no
// cutting). The answer says how: the lines a cut took from the front (ADD
// then follows what is left), or -1 when ADD replaced the whole text.
[[nodiscard]] int witextw_append(std::string& text, std::string_view add, int limit);
// Room a window manager's frame may take around a window whose frame is
// asked at (x, y) (pixels): its title bar and its edges, and as much again
// above the client area, for the frame may stand lower than asked by its
// own title bar and edge (openbox puts the frame where its client area was
// asked, whatever the window's gravity says).
inline constexpr int kFrameTitle = 22;
inline constexpr int kFrameEdge = 5;
inline constexpr int kFrameRoomWidth = 2 * kFrameEdge;
inline constexpr int kFrameRoomHeight = 2 * kFrameTitle + kFrameEdge;

// A rectangle of the screen: left, top, width, height.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    [[nodiscard]] int right() const { return x + width; }
    [[nodiscard]] int bottom() const { return y + height; }
};
// The work area of SCREEN (the whole screen when the backend knows none).
[[nodiscard]] ScreenRect work_area(const ScreenInfo& screen);
// A top-level window of the program (its frame at X, Y, its client area
// WIDTH x HEIGHT) placed within the work area and clear of the text windows
// stacked at its bottom: beside them when it fits there, else above them,
// made lower only when it cannot be moved up far enough.
void keep_clear_of_text_windows(int& x, int& y, int& width, int& height);

// A message box's caption and text for KIND and TEXT as given.
struct BoxText {
    std::string caption;
    std::string text;
};
[[nodiscard]] BoxText shell_box_text(int kind, std::string_view text);

}  // namespace brx::graphics
