// The window side of the graphics package: the graphics window layer
// (traw_win_*), the printer layer (traw_prn_*) and the GUI shell with its
// text windows (shell_*, witextw_*).
//
// The window layer keeps up to ten graphics windows, each drawn by the layer
// itself with cairo on an image surface (the window's backing store; with no
// backing store asked for, the surface holds what the window shows and is
// cleared when the window system says the window must be painted again). A
// popup is a window on the display; a child window is an area inside its
// parent, and each window on the display shows the image the layer composes
// of it and its visible child windows. It runs on one of two backends
// (graphics/window/window_backend.h): GTK, a module loaded when the first
// window opens, or the offscreen backend (no display: events from a script
// or a test's queue, windows written as PNG: the same image). Its only
// client for drawing and input is the window driver (type 72); the abort
// test is called by the command input library through the front end.
//
// What holds:
//  - one thread: window messages are taken only inside traw_win_input,
//    traw_win_events, traw_win_abort and the modal message boxes;
//  - coordinates given to the drawing routines are pixels with the origin at
//    the bottom left of the current window's client area, y upward;
//    positions returned by the input routines are client pixels, origin top
//    left, y downward;
//  - nothing is cut silently and nothing overruns: window numbers outside
//    1..10 are refused (status or no effect, never a table overrun); longer
//    texts, pixel rows and outlines are drawn in pieces;
//  - a paste never submits a line: line ends and tabs in the clipboard
//    text become blanks; any other control character of it comes as its
//    escape (pasted_control_escape), a character no key gives, never as
//    the key of that code (Ctrl+C, Enter), so that the line it lands in
//    holds it as a terminal's line would and is refused whole;
//  - a paste waits for the clipboard's owner at most kPasteWaitMs
//    (window_backend.h): one that does not answer gets nothing pasted and
//    a message, and the events that came meanwhile are all taken
//    afterwards;
//  - without a display traw_win_open answers a nonzero status and a reason
//    (window_open_failure()); the caller falls back. Batch and command-mode
//    runs never open a window.
//
// Printing: the printer layer draws with the same code on a cairo PDF
// surface, one document per page; each document is handed to CUPS's lp as
// an argument vector (never through a shell), to the destination set for
// the run or the default one. With no lp or no destination the PDF is kept
// and its name said. A print job ends its page and document on every way
// out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/window/window_backend.h"

namespace brx::graphics {

// ---------------------------------------------------------------------------
// Backend choice
// ---------------------------------------------------------------------------

// The next traw_win_open uses the offscreen backend: events from the script
// file SCRIPT (empty: only from offscreen_push), windows written as PNG into
// PNG_DIR when the script asks (a script's png lines name files in that
// folder only; without PNG_DIR a script with png lines is refused). Until this is
// called, traw_win_open opens the GTK module (found next to the program, or
// where set_gtk_module_path says).
void use_offscreen_backend(std::string_view script, std::string_view png_dir);
void set_gtk_module_path(std::string_view path);
// The window side back to program load: an open print job ended and
// printed, every window and the backend released, the shell's text windows
// forgotten. The kernel's TRAW and graphics_reset() leave the window side
// alone (tests call both).
void graphics_window_reset();
// The reason of the last failed traw_win_open ("" after a successful one).
[[nodiscard]] const std::string& window_open_failure();
// The backend in use (null before traw_win_open).
[[nodiscard]] WindowBackend* window_backend();
// Offscreen backend only: queue an event.
void offscreen_push(const WindowEventRecord& event);
void offscreen_set_clipboard(std::string_view text);
// The answer the next message box gets (kBoxYes, kBoxNo, kBoxOk); boxes are
// also written to standard error.
void offscreen_answer_boxes(int answer);
// Offscreen backend only: the screen it reports from now on (by default
// 1280 x 1024 pixels, 339 mm wide, the whole of it the work area).
void offscreen_set_screen(const ScreenInfo& screen);
// Window N written as PNG as it is seen: its client area with its visible
// child windows over it at their places, the image a top-level window
// shows on the display too (false when it cannot be written). A PNG is put
// in place only when complete and never replaces a file that is not a PNG
// (a text file, a link, a folder).
[[nodiscard]] bool write_window_png(int window, std::string_view path);
// Offscreen backend only: the message boxes shown so far, and the records
// the text windows are (null when text window T does not exist).
struct OffscreenBox {
    int kind = 0;
    std::string caption;
    std::string text;
    int answer = 0;
};
[[nodiscard]] const std::vector<OffscreenBox>& offscreen_boxes();
struct OffscreenTextWindow {
    bool exists = false;
    bool shown = false;
    std::string title;
    std::string contents;
    std::vector<std::string> buttons;
    std::vector<std::string> tooltips;
    int left = 0, top = 0, right = 0, bottom = 0;
    int selection_start = 0, selection_end = 0;  // a test may set a selection
    std::size_t given = 0;                       // characters handed over (contents and appends): what the changes cost
};
[[nodiscard]] const OffscreenTextWindow* offscreen_text_window(int t);
// The window's surface (its backing store), null when none: tests and the
// reference pictures read its pixels.
[[nodiscard]] cairo_surface_t* window_surface(int window);
// A control character C (of ASCII, DEL or of the upper half) in a pasted
// text comes as the character C + kPastedControlEscape (a surrogate half,
// which no key and no valid UTF-8 gives). pasted_control gives C back for
// such a character, -1 for any other.
inline constexpr int kPastedControlEscape = 0xDC00;
[[nodiscard]] constexpr int pasted_control_escape(int c) { return kPastedControlEscape + c; }
[[nodiscard]] constexpr int pasted_control(int c) {
    return c >= kPastedControlEscape && c < kPastedControlEscape + 160 ? c - kPastedControlEscape : -1;
}
// The code points of a UTF-8 text (a byte that starts no valid sequence
// counts as itself: a Latin-1 text gives its own codes).
[[nodiscard]] std::vector<int> utf8_code_points(std::string_view text);
// The display went away during the run (every window is gone; drawing
// still lands on the surfaces, and input answers kind 13 at once).
[[nodiscard]] bool window_display_lost();
// The echo outline last stored by traw_win_echoshape (y as stored,
// negated), for the window driver.
[[nodiscard]] std::span<const float> window_echo_x();
[[nodiscard]] std::span<const float> window_echo_y();
// Events of the text windows (buttons, closing) taken by the layer's pumps
// go to HANDLER (the shell sets it).
void set_text_window_events(std::function<void(const WindowEventRecord&)> handler);
// Called at the end of every traw_win_open with whether the window system
// is open (the shell sets it while its own open failed: its windows come
// with the first open that succeeds).
void set_window_open_hook(std::function<void(bool opened)> hook);

// ---------------------------------------------------------------------------
// Graphics window layer
// ---------------------------------------------------------------------------

struct WindowInputResult {
    int value = 0;
    int kind = 0;
    int modifiers = 0;
    int extra = 0;
};

// Texts travel as one character per 32-bit word (low byte), length apart.
using TextWords = std::span<const std::int32_t>;

void traw_win_init(std::int64_t parent, std::int64_t instance);
// OUT: screen width and height in pixels, screen width in millimetres,
// highest colour index, 235. STATUS 0, or nonzero when no display could be
// opened (window_open_failure() says why).
void traw_win_open(int colour_option, int background_option, std::span<int, 5> out, int& status);
// BLOCK: the eleven integers (1 hidden, 2 background colour, 3 x, 4 y,
// 5 width, 6 height, 8 backing flag, 11 border flag).
void traw_win_create(int n, int mode, std::int64_t parent, std::span<const int, 11> block, TextWords title);
void traw_win_select(int n);
void traw_win_control(int code, int n, int a, int b);
// MODE 3: N is a native handle. OUT: maximum x, maximum y.
void traw_win_size(int mode, std::int64_t n, bool store, int& max_x, int& max_y);
void traw_win_handle(int n, std::int64_t& handle);
void traw_win_font();
void traw_win_delfont();
void traw_win_clear(int n);
void traw_win_forcecolour(int mode, int colour);
// PEN: colour index, style code, width.
void traw_win_polyline(std::span<const int> x, std::span<const int> y, int count, std::span<const int, 3> pen);
void traw_win_polygon(std::span<const int> x, std::span<const int> y, int count, int colour, int edge);
void traw_win_beep();
void traw_win_pixels(int x, int y, std::span<const int> values, int count);
void traw_win_colours(int first, std::span<const int> rgb_words, int count);
// BLOCK: x, y, colour index, font number, height, width, justification.
void traw_win_text(TextWords text, int count, std::span<const int, 7> block, int angle, int draw, int& width);
void traw_win_cursor(int n, int shape);
void traw_win_echoshape(std::span<const float> x, std::span<const float> y, int count);
// FLAGS: the five flag words; REFERENCE: the two reals; WINDOWS: the list.
void traw_win_input(int mode, std::span<const int, 5> flags, std::span<const float, 2> reference,
                    std::span<const int> windows, int& x, int& y, int& start_x, int& start_y,
                    WindowInputResult& result, int& window);
void traw_win_events(int& x, int& y, int& window, int request, int& value);
// The abort test (Shift+Esc and the "Abort command" box); FLAG 27 for Yes.
void traw_win_abort_test(int& flag);
// A graphics window's close box was pressed, or the window was destroyed
// from outside (another program, the window system), and the input
// routine has not reported it yet (it will, with the window-event switch
// on); never once the display is lost. The events
// already waiting are taken first, as the short pump takes them (keys kept
// for the input routine).
[[nodiscard]] bool traw_win_close_pending();
// The printable characters (32..126 and from 160 on) already waiting for
// the windows, a paste's included (with the escapes of its control
// characters), taken without waiting, in order, as UTF-8; the first event that is not one stays first for the next input
// call.
[[nodiscard]] std::string traw_win_waiting_text();
void traw_win_scroll(int code, std::span<const int> values, int& answer);
// The layer back to program load: every window and the backend released.
void window_layer_reset();

// ---------------------------------------------------------------------------
// Printer layer
// ---------------------------------------------------------------------------

// Where the printed documents go: DESTINATION for lp -d (empty: lp's
// default). With a FILE set, every document of the run becomes pages of
// that one PDF and nothing goes to lp; the file is written whole after
// every traw_prn_close and hardcopy (and by set_print_file, a later
// traw_prn_init and printer_layer_reset), so it is complete whenever no
// job is open. An empty FILE sends the documents to lp again.
void set_print_destination(std::string_view destination);
void set_print_file(std::string_view path);
// The paper of the documents opened from now on, in millimetres (A4,
// 210 x 297, unless set); pages are drawn at 300 dots per inch. A wider
// than high paper is a landscape printer.
void set_print_paper(int width_mm, int height_mm);
// The last notice of the printer layer ("Printed picture kept in FILE:
// <reason>" ...), also written to standard error; "" when none.
[[nodiscard]] const std::string& print_notice_text();

// A job: traw_prn_open (a document and its page), drawing, traw_prn_newpage
// (the document ends, the next one begins: one page each), traw_prn_close.
// A page on which nothing was drawn is never printed. A job is ended on
// every way out: close, new page, a second open, init, reset.
void traw_prn_init(std::int64_t window, std::int64_t option);
// ORIENTATION 1 asks for an upright drawing, 2 for a wide one: the drawing
// is turned a quarter on paper of the other kind. OUT: printable width and
// height in pixels, printable width in mm, highest colour index twice.
// STATUS 0, -1 only when no PDF can be written (the notice says why).
void traw_prn_open(int colour_option, int orientation, std::span<int, 5> out, int& status);
void traw_prn_font();
void traw_prn_close();
void traw_prn_newpage();
void traw_noop();
void traw_prn_polyline(std::span<const int> x, std::span<const int> y, int count, std::span<const int, 3> pen);
void traw_prn_polygon(std::span<const int> x, std::span<const int> y, int count, int colour, int edge);
void traw_prn_pixels(int x, int y, std::span<const int> values, int count);
void traw_prn_colours(int first, std::span<const int> rgb_words, int count);
void traw_prn_text(TextWords text, int count, std::span<const int, 7> block, int angle, int draw, int& width);
// The layer back to program load; an open job is ended and printed first.
void printer_layer_reset();

// ---------------------------------------------------------------------------
// GUI shell and text windows
// ---------------------------------------------------------------------------

// Start of an interactive or batch run: parses nothing itself (the caller
// has the arguments). Unless BATCH, and when there is a display, it makes
// the main window ("PROGRAM: System window", a helper that is never shown),
// the message and the print window, titled "PROGRAM  VERSION    Message"
// and "...    Print", and stacks them. A batch run opens no window. 0
// always.
int shell_start(std::string_view program, std::string_view version, bool batch);
// The handles the program stores as HWND and HINST: the main window (0 when
// there is none) and the instance (the process).
struct ShellWindowHandles {
    std::int64_t hwnd = 0;
    std::int64_t hinst = 0;
};
[[nodiscard]] ShellWindowHandles shell_window_handles();
// An event of a text window (kTextButton runs the button's callback,
// kTextClosed keeps the window's place for its re-creation); the window
// layer's pumps hand these here. Other events are ignored.
void shell_text_event(const WindowEventRecord& event);
void shell_msgbox(int kind, std::string_view text);
// A modal Yes/No box with CAPTION and TEXT: true for Yes. Without a window
// (a batch run, no display) nothing is asked and the answer is No.
[[nodiscard]] bool shell_ask(std::string_view caption, std::string_view text);
int shell_has_msgwin(int& flag);
int shell_msgwin_put(std::string_view text);
void shell_msgwin(std::string_view caption_base);
void shell_printwin(std::string_view caption_base);
// PRINTWIN's Stop button pressed since the last look (cleared by it).
[[nodiscard]] bool shell_print_stop_requested();

struct TextWindow;
using TextButtonCallback = std::function<void(TextWindow&)>;
void witextw_add_button(std::string_view label, std::string_view tooltip, TextButtonCallback callback);
TextWindow* witextw_new(std::string_view name, std::string_view title, std::string_view icon, int columns, int rows,
                        int limit);
void witextw_set_title(TextWindow& w, std::string_view name, std::string_view title);
// Shows the window (re-created where it was when the user closed it) and
// appends TEXT; with the window's cut rule on, an append that would pass the
// limit first drops the oldest part up to the first line end from the middle.
void witextw_put(TextWindow& w, std::string_view text);
// The text held by the window (line ends "\n").
[[nodiscard]] const std::string& witextw_text(const TextWindow& w);
void witextw_stack();
void witextw_hardcopy(TextWindow& w, std::string_view text);
// The window's name ("Message", "Print"): the document name of its
// hardcopies. Defined with the text windows.
[[nodiscard]] std::string_view witextw_name(const TextWindow& w);
// Hardcopy of TEXT (lines end in "\n", "\r\n" taken as one) as one
// document named NAME ("Hardcopy" when empty), as many pages as its lines
// need; witextw_hardcopy is this with the window's name. An empty text
// prints nothing.
void hardcopy_text(std::string_view name, std::string_view text);
// The shell's two windows (null while they do not exist).
[[nodiscard]] TextWindow* shell_message_window();
[[nodiscard]] TextWindow* shell_print_window();

}  // namespace brx::graphics
