// How the model picture is seen: views along the axes and the default view,
// fitting the model into the viewports, zooming by two positions, rotating
// and panning by dragging, and cursor positions turned into model
// coordinates for the command input library.
//
// No button of this family and no selection mode is defined by this
// program; the routines are the dialogue's behaviour when they are. Each
// operation that changes a view leaves a redraw due, which the input loop
// takes (take_redraw_due) and answers by calling the application's redraw.
//
// What holds:
//  - a zoom that fails leaves every viewport as it was and says why;
//  - converted cursor positions wait in a queue of 72-character lines that
//    the input loop delivers one per call; more than 20 positions, or
//    positions in different viewports, give no lines.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/dialogue/internal/picture_utils.h"

namespace brx::graphics {

inline constexpr int kMaxCursorPositions = 20;
inline constexpr int kPositionLineWidth = 72;

// Zoom statuses.
inline constexpr int kZoomDone = 0;
inline constexpr int kZoomOutside = -1;    // a position outside every viewport
inline constexpr int kZoomDifferent = -2;  // the positions lie in different viewports
inline constexpr int kZoomTooClose = -3;   // the two positions degenerate to one
inline constexpr int kZoomNoDevice = -4;   // no display open

// Pick codes of the view family.
inline constexpr int kCodeViewX = 4079;
inline constexpr int kCodeViewY = 4078;
inline constexpr int kCodeViewZ = 4077;
inline constexpr int kCodeDefaultView = 4076;
inline constexpr int kCodePan = 4074;
inline constexpr int kCodeRotate = 4087;

struct ViewState {
    Vector3 default_eye{1.0f, 1.0f, 1.0f};
    // Where an indicated zoom's four values go as words of the command
    // being accepted (the main program's PUTWRD); none: they go nowhere.
    std::function<void(std::string_view)> command_word;
    bool redraw_due = false;
    std::vector<std::string> queue;  // converted cursor positions
    std::size_t next = 0;
};

// The eye direction (three reals per viewport) and up axis of each
// viewport, from viewport 1 on; viewport 1's eye becomes the default view.
void set_viewing(std::span<const float> eyes, std::span<const int> up_axes);
// Viewport 1 along x, y or z (codes 4079, 4078, 4077) with up axis 3.
void view_along_axis(int code);
// Viewport 1 along the default eye direction, then fitted.
void default_view();
// Every viewport fitted to the model extent (nothing while it is unset).
void fit_view();

// Zoom by two device positions: modes 1 and 3 zoom in, 2 and 4 out. A
// status above; each failure with its message.
[[nodiscard]] int zoom_view(int mode, float x1, float y1, float x2, float y2);
// The zoom with its positions asked: modes 3 and 4 and, from the terminal,
// modes 1 and 2 by the locator TOOL (211 on the graphics window, 201 on
// other devices); modes 1 and 2 from a command input file as four
// parameters. Indicated in modes 1 and 2, the four values (6 significant
// digits each) are added to the command as words, so that its journal line
// gives them back as the parameters and a replay zooms the same.
[[nodiscard]] int ZOOM(int mode, bool from_file, int tool = 211);

// The viewport whose box holds the device position (first displayed one),
// with the position as fractions 0 to 1 of that box; 0 for none.
[[nodiscard]] int viewport_at(float x, float y, float& fx, float& fy);
// One drag step: the movement (device units) turns the view of viewport
// NUMBER (vertical about axis 1, horizontal about axis 2, 440 degrees a
// unit) or shifts it (false when the two positions are not in one viewport).
void rotate_step(int number, float dx, float dy);
[[nodiscard]] bool pan_step(float x0, float y0, float x1, float y1);
// Rotate (4087) or pan (4074) by dragging with pointer button 1 in the
// picture area, the box and axes sketched in picture 1 at each step.
void drag_view(int code);

// Cursor positions (device units) as model coordinates: 0 the lines are
// queued, 1 nothing (more than 20 positions, or not all in one viewport).
[[nodiscard]] int cursor_positions(std::span<const float> x, std::span<const float> y, bool distance);
// The next queued line; false when the queue is empty.
[[nodiscard]] bool next_position_line(std::string& line);
[[nodiscard]] bool take_redraw_due();

}  // namespace brx::graphics
