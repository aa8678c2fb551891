// The graphic dialogue: the picking interface through which the command
// input library takes typed and picked command lines from a graphics
// window, its set-up and display device, its panels, and the picture tools
// it keeps (paper sizes and colour names, picture messages, viewport
// layouts and views, learn sequences and selection lists).
//
// The dialogue draws only through the graphics package: it opens the window
// device (type 72) for its display and a memory store (type 0) beside it
// in its device slots, and reaches the window layer only through the
// driver. The main program
// installs the dialogue's front end (install_dialogue_frontend) at start-up;
// from then on the command input library's PICINP, PICACT and the abort
// test come here.
//
// What holds:
//  - while graphics is on, PICINP never answers "read the unit yourself"
//    for the terminal unit: events that give no line go back to waiting;
//  - without a display the dialogue is switched off with a one-line notice
//    and the line interface runs; a display lost during the session (or a
//    fatal error of the graphics package) switches it off and ends the
//    input, and the front end ends the session in order;
//  - every text drawn from data doubles the "@" escape;
//  - the learn store, the button table and the selection lists are bounded
//    and refuse an addition with a message.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace brx::graphics {

// Program name and version for the window title (10 characters each).
void PWDTIT(std::string_view name, std::string_view version);
// The picture environment; see the set-up for the meaning of the words.
void PICNIT(int display_type, std::span<const float> eyes, std::span<const int> colours,
            std::span<const int> options, std::span<const int> up_axes, std::span<const float> drawing,
            int viewports);
// 1 switches graphics on, any other value off.
void PICSWI(int on);
// Opens (or selects) the device of the current dialogue slot: the display,
// the memory store or the dummy device; 0, or 23 when the display cannot
// be opened.
int INIDEV();
// The device type of the current dialogue slot; without one, message -1013
// and the system error stop.
[[nodiscard]] int IGDEV();
void PICACT(bool& flag);
// One line for UNIT: STATUS 1 with LINE, 0 the caller reads the unit, -1
// the end of input: the window was closed, or its display is gone (a lost
// display, a fatal error of the graphics package; the dialogue is off then).
void PICINP(int unit, std::string& line, int& status);

// Where the dialogue adds a word to the command being accepted (the main
// program's PUTWRD): the values a zoom by command takes from the cursor,
// so that the command's journal line replays the same zoom.
void set_command_word_hook(std::function<void(std::string_view word)> hook);

// The dialogue back to program load (tests).
void dialogue_reset();

// The program's front end (platform/shell.h) on the dialogue: start_graphics
// gives PWDTIT and PICNIT the program's start values, dialogue_on is
// PICSWI(1), the graphic line is PICINP and the graphics window is in use
// while PICACT says so. Installed by the main program at start-up.
void install_dialogue_frontend(std::string_view name, std::string_view version);
// PICNIT with the main program's start values.
void start_dialogue(std::string_view name, std::string_view version);

}  // namespace brx::graphics
