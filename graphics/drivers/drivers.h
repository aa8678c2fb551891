// The graphics package's driver library: the drivers that write files or
// keep pictures in memory, registered in the kernel's device table at
// start-up by register_file_drivers(). The kernel never includes a driver;
// the drivers follow graphics/driver.h alone.
//
// Drivers of this library and their device type codes:
//   0  memory store (DRVMEM): keeps a picture's instruction stream in the
//      picture buffer's region ('B'), points compressed;
//   8  neutral command file (DRVNEU): the instruction stream word for word
//      in records of 280 32-bit words, each beginning with the tag "WART";
//  35  CGM metafile (DRVCGM): character, binary or clear-text encoding by
//      integer option 3 (2, 3, 4);
//  90  PostScript/EPS (DRVPSC): one document, EPSF comments, the bounding
//      box in the trailer; integer option 2 = 1 leaves out "showpage";
//   4, 9, 18, 80, 83  HP-GL pen plotters (DRVH04, DRVH09, DRVH18, DRVH80,
//      DRVH83): a plot file in direct mode (integer option 3 not 0), else a
//      dialogue with the plotter on its port;
//  93  HP-GL/2 (DRVHP2): polyline-encoded HP-GL/2, in a PCL wrapper unless
//      integer option 3 is not 0;
//  72  graphics window (DRVWIN): device windows of the window layer and
//      their input (offscreen or GTK backend, graphics/window/window.h);
//   6  printer (DRVPRN): pages of the printer layer, handed to lp.
//
// What holds: a file driver writes only to the file it opened itself by
// name (text option 1 of the device, else the name the main program's hook
// gives), an old file of that name kept as NAME.bak; it never reads standard
// input and never ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brx::graphics {

// Put every driver of this library into the kernel's device table; 0 when
// all were registered.
[[nodiscard]] int register_file_drivers();

// The driver entries (graphics/driver.h operation codes).
void DRVMEM(int operation);
void DRVNEU(int operation);
void DRVCGM(int operation);
void DRVPSC(int operation);
void DRVH04(int operation);
void DRVH09(int operation);
void DRVH18(int operation);
void DRVH80(int operation);
void DRVH83(int operation);
void DRVHP2(int operation);
// The pick service (graphics/driver.h operations 1..9): keeps the pictures
// of storage-mode-4 devices and finds, steps through, redraws and
// highlights their named parts; register_file_drivers registers it.
void DRVPCK(int operation);
void DRVWIN(int operation);
void DRVPRN(int operation);
// The window and printer drivers alone into the device table
// (register_file_drivers does this too); the number not registered.
[[nodiscard]] int register_window_drivers();
// The plot-file drivers alone into the device table (register_file_drivers
// does this too); the number that could not be registered.
[[nodiscard]] int register_plot_drivers();

// The drivers' state back to program load (tests).
void drivers_reset();

// --- the neutral command file ---

inline constexpr int kNeutralRecordWords = 280;
// Integer device option 3 = 1 keeps all three point parameters; otherwise
// points are written without their third one and with bit 10 (1024) set.
inline constexpr int kNeutralFullPointsOption = 3;

inline constexpr int kNeutralRead = 0;
inline constexpr int kNeutralBadRecord = 1;   // a record not of 280 words or not framed
inline constexpr int kNeutralBadTag = 2;      // a record without the tag "WART"

// The instructions of a neutral command file (its bytes as written): each
// the command word followed by its parameters, in file order. The stream
// ends at the first command word 0, at the first word that does not begin a
// complete instruction, or at the end of the file.
[[nodiscard]] int read_neutral_file(std::span<const std::byte> file,
                                    std::vector<std::vector<std::int32_t>>& instructions);
// The number of words of the instruction whose command word is COMMAND in
// the neutral file's form; 0 for a command word that begins none.
int neutral_instruction_words(std::int32_t command);

}  // namespace brx::graphics
