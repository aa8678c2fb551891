// The graphics package TRAW: device-independent pictures drawn once and sent
// to any device through its driver (graphics/driver.h).
//
// Every public routine has a routine number and begins with the entry check
// of its requirement class: -1 none; 0 an open picture; 1 a current device;
// 2 a current device, an open picture being ended first (code 72); 3 an open
// picture is ended first. The first public call of the run initialises the
// package; TRAW initialises it again.
//
// Errors carry the code error number x 10 + severity and are reported as the
// seven-line report on the standard output unit, followed by the error's
// text. Severities 0 to 2 report and go on as the routine says.
//
// What holds:
//  - a fatal error (severity 3 or 4) reports, ends the open picture, shuts
//    the package down (every open device is cleared and terminated, so a
//    file driver writes out and closes its file) and is kept: the routine
//    returns, graphics_failure() gives the code, the fatal-error hook is
//    called once, and every public routine returns at once until TRAW. The
//    package never ends the program itself; the main program's orderly stop
//    does (exit code 1);
//  - nothing is silently cut: polygons of any size are clipped and filled
//    whole (up to the 10000 vertices a polygon may have), scan lines may
//    cross a polygon any number of times, device option texts are kept
//    whole;
//  - a text from data (not typed by the program itself) is drawn as it is
//    written after escape_text(), which doubles the escape character.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace brx::graphics {

// ---------------------------------------------------------------------------
// Package, errors and reset
// ---------------------------------------------------------------------------

// Re-initialise the package (routine 17).
void TRAW();
// The error record's output unit: a second argument above 0 becomes it, -1
// restores 12, anything else is ignored (routine 52).
void SETFNU(int first_unit, int second_unit);
// Position of the last non-blank character, 0 for none.
int LENNBL(std::string_view text);

// The ten words of the error record, in order.
struct GraphicsErrorRecord {
    int error = 0;
    int routine = 0;
    int argument = 0;
    int severity = 0;
    int call = 0;
    int value = 0;
    int version = 9408;
    int message_file = 0;
    int report_mode = 0;
    int unit = 12;
};
GraphicsErrorRecord error_record();

// The code of the fatal error that shut the package down, 0 when none
// (cleared by TRAW).
[[nodiscard]] int graphics_failure();
// Called once with the code when a fatal error has shut the package down
// (the main program asks for its orderly stop there).
void set_fatal_error_hook(std::function<void(int code)> hook);
// Where a driver asks for a file name it was not given (the main program's
// command input); returns false when no name was given.
void set_file_name_hook(std::function<bool(std::string_view prompt, std::string& name)> hook);

// The text lines of an error number (one to three), empty for an unknown one.
std::span<const std::string_view> error_text(int error_number);
// The six-character name of a routine number (right-aligned), blank when
// the table holds no such number.
std::string_view routine_name(int routine_number);

// TEXT with every escape character doubled, so that it is drawn as written.
std::string escape_text(std::string_view text);

// Back to the state at program load: registrations, hooks, blocks and
// streams included (tests). The window side (graphics/window/window.h) has
// a reset of its own, graphics_window_reset().
void graphics_reset();

// ---------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------

void NITDEV(int identifier);  // 1
void RLSDEV(int identifier);  // 2
void SELDEV(int identifier);  // 3
void CLRDEV(int identifier, int colour);  // 4
void NITOPT(std::span<const int> options, int n);  // 14
void DEVOPT(std::span<const int> integers, int ni, std::span<const float> reals, int nr,
            std::span<const std::string_view> texts, int nt);  // 19
// Device description: NI integers and NR reals (routine 300).
void DATDEV(std::span<int> integers, int ni, std::span<float> reals, int nr);

// ---------------------------------------------------------------------------
// Pictures and the picture buffer
// ---------------------------------------------------------------------------

void BGNPIC(int picture);  // 60
void ENDPIC();             // 61
void REDRAW();             // 18
void BACDRW();             // 172
// A buffer of N words, extensions of M words, at most K of them; H its handle (9).
void ALOBUF(int n, int m, int k, int& handle);
void SELBUF(int handle);        // 8
void INSCOL(int n);             // 163
void RDRDWI(int window);        // 405
void PRIPIC(int picture, int priority);  // 62
void RETAIN(int n);             // 166
void LPSCTL(int n);             // 180
void VISPIC(int picture, int visible);   // 65
void BGNNAM(int name);          // 186
void ENDNAM();                  // 187
void LPSPIC(int picture, int sensitive); // 66
void DATBUF(std::span<int> info, int n); // 303
void DELPIC(int picture);       // 64
void HGHPIC(int picture, int value);     // 69

// ---------------------------------------------------------------------------
// Device windows and input tools
// ---------------------------------------------------------------------------

void NITDWI(int window, int kind, int parent);  // 400
void CLRDWI(int window);                        // 402
void SELDWI(int window);                        // 403
void VISDWI(int window, int flag);              // 404
void MOVDWI(int window, int x, int y, int flag, int corner);  // 407
void RSZDWI(int window, int width, int height, int flag);     // 408
void INPDWI(int window, int value);             // 412
// Event wait: the index in TOOLS (ended by -1) of the tool that reported,
// 0 on time-out, -1 on error (80).
int INWAIT(float timeout, std::span<const int> tools, std::span<int> integers, int n, std::span<float> reals, int m);
void REATOL(int tool, std::span<int> integers, int n, std::span<float> reals, int m);  // 81
void WRITOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m);  // 82
void ECHTOL(int tool, std::span<const int> integers, int n, std::span<const float> reals, int m);  // 242
int READWI();                                    // 245
void REQLOC(int tool, float& x, float& y);       // 223
void SMPLOC(int tool, float& x, float& y);       // 228
void SMPBUT(int tool, int& tool_out, int& value);  // 229
void SMPHIT(int tool, int n, std::span<int> names, int& count);  // 226
void HITPOL(std::span<const float> x, std::span<const float> y, int n);  // 218
void NXTHIT(int n, std::span<int> names, int& count);  // 219

// ---------------------------------------------------------------------------
// Transformations, window, viewport and coordinates
// ---------------------------------------------------------------------------

void IDEN();     // 26
void BGNTRN();   // 35
void ENDTRN();   // 36
// The current transformation is applied after these (user points are first
// translated, rotated or scaled by them, then by what was set before).
void XLAT(float dx, float dy);        // 27
void ROTA(float radians);             // 29
void SCAL(float sx, float sy);        // 30
void ROTAD(float degrees);            // 33
void SAVTRN(std::array<float, 16>& matrix);  // 34
void WINDW(float xlow, float xhigh, float ylow, float yhigh);  // 20
void VPORT(float xlow, float xhigh, float ylow, float yhigh);  // 40
void CLICTL(int flag);                                         // 22
void NDCWIN(float x, float y, float z, float& wx, float& wy, float& wz);  // 247
void WINNDC(float x, float y, float z, float& nx, float& ny, float& nz);  // 248
void WINUSR(int fresh, float x, float y, float z, float& ux, float& uy, float& uz);  // 249
void USRWIN(float x, float y, float z, float& wx, float& wy, float& wz);  // 250
void DATWIN(std::array<float, 6>& window);  // 306

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

void CESCAP(char c);                 // 91
void CSIZES(float width, float height);  // 190
void CSIZEL(float width, float height);  // 191
void CSHEA(float shear);             // 192
void CROTA(float radians);           // 193: text direction
void CROTAD(float degrees);          // 194
void SOFCHA(int flag);               // 90
void CLANG(int set);                 // 197
void CFONT(int font);                // 196
void COTIND(int index);              // 200
void COTRGB(int first, std::span<const float> red, std::span<const float> green,
            std::span<const float> blue, int n);  // 201
void COTHLS(int first, std::span<const float> hue, std::span<const float> lightness,
            std::span<const float> saturation, int n);  // 202
// The dialogue's two interface colours at indices I and J.
void DLGCOL(int i, int j);
void LINWID(int width);              // 188: line width operand 0..255 (128 = 1.0)
void MSIZE(float size);              // 198: marker size in normalised device units

// ---------------------------------------------------------------------------
// Primitives and text inquiries
// ---------------------------------------------------------------------------

// Line (line type 1..255) or move (0) to (x, y) at the current z (106).
void LINE(float x, float y, int line_type);
void LINE3(float x, float y, float z, int line_type);  // 104
// Polygon of N vertices: style 1 solid, 2 hollow, 3..127 hatch or pattern.
void POLY(std::span<const float> x, std::span<const float> y, int n, int style);    // 134
void POLYR(std::span<const float> x, std::span<const float> y, int n, int style);   // 135
void POLY3(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n, int style);   // 132
void POLYR3(std::span<const float> x, std::span<const float> y, std::span<const float> z, int n, int style);  // 133
// Marker of TYPE (0..255) at the current point (146).
void MARKER(int type);
// Text at the current point (145).
void CHARC(std::string_view text);
void DATCXC(std::string_view text, float& width, int& lines);  // 316
// Box corners of N characters from (x, y) and the next position (317).
void DATCBX(float x, float y, float height_factor, int n, std::array<float, 4>& box_x,
            std::array<float, 4>& box_y, float& next_x, float& next_y);

}  // namespace brx::graphics
