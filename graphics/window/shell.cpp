// The GUI shell: the main window, the message window MSGWIN and the print
// window PRINTWIN, message boxes, and the routing of text window events.
//
// What holds:
//  - a batch run and a run without a display open no window: the handles
//    keep hwnd 0, MSGWIN never exists and shell_msgwin_put answers 0, so
//    the caller writes its line elsewhere; message boxes then go to
//    standard error as the line interface's do, and never wait;
//  - MSGWIN and PRINTWIN exist for the whole run once made; a second
//    shell_msgwin / shell_printwin only retitles them;
//  - PRINTWIN's Stop button only raises a request, taken (and cleared) by
//    shell_print_stop_requested;
//  - the backend is the window layer's: shell_start opens it through the
//    layer when it is not open yet; the shell never releases it, and after
//    the display was lost it treats the windows as gone.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "graphics/window/internal/shell_state.h"
#include "graphics/window/internal/state.h"

namespace brx::graphics {

namespace {

ShellState& shell() { return window_side_state().shell; }

constexpr std::string_view kWhite = " \t\r\n\v\f";

std::string_view trim_trailing(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (kWhite.find(text[end - 1]) != std::string_view::npos || text[end - 1] == '\0')) --end;
    return text.substr(0, end);
}

std::string caption_base(std::string_view program, std::string_view version) {
    std::string base(program);
    if (!version.empty()) {
        base += "  ";
        base += version;
    }
    return base;
}

// The main window: a helper of the run (its handle is the owner the
// graphics windows are given), made below the visible screen and never
// shown: a user has nothing to see or do in it, and a desktop lists only
// the windows that are shown.
bool make_main_window(WindowBackend& backend, std::string_view program) {
    TextWindowSpec spec;
    spec.title = std::string(program) + ": System window";
    spec.columns = 10;
    spec.rows = 20;
    if (!backend.text_create(kMainWindowNumber, spec)) return false;
    const ScreenInfo screen = backend.screen();
    backend.text_move(kMainWindowNumber, 0, screen.height, 100, 500);
    return true;
}

void print_all(TextWindow& w) {
    witextw_hardcopy(w, w.text);
}

void print_selected(TextWindow& w) {
    WindowBackend* backend = shell_backend();
    if (backend == nullptr || !w.exists) return;
    int start = 0, end = 0;
    backend->text_selection(w.number, start, end);
    const auto size = static_cast<int>(w.text.size());
    if (start < 0 || end > size || start >= end) return;
    witextw_hardcopy(w, w.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

void clear_text(TextWindow& w) {
    w.text.clear();
    if (WindowBackend* backend = shell_backend(); backend != nullptr && w.exists)
        backend->text_set_contents(w.number, "");
}

}  // namespace

WindowBackend* shell_backend() { return window_display_lost() ? nullptr : window_backend(); }

BoxText shell_box_text(int kind, std::string_view text) {
    BoxText box;
    switch (kind) {
    case 100: box.caption = "Information"; break;
    case 101: box.caption = "Warning"; break;
    case 102: box.caption = "Error"; break;
    case 110: box.caption = "Help"; break;
    default: break;
    }
    box.text = trim_trailing(text);
    return box;
}

namespace {

// The shell's windows on BACKEND: the main window, MSGWIN and PRINTWIN,
// stacked; MSGWIN shows the lines that waited for it.
void open_shell_windows(WindowBackend& backend) {
    ShellState& s = shell();
    if (!make_main_window(backend, s.program)) return;
    set_text_window_events(shell_text_event);
    s.main_window = true;
    s.handles.hwnd = kMainWindowNumber;
    shell_msgwin(s.caption);
    shell_printwin(s.caption);
    witextw_stack();
    if (s.message != nullptr && !s.early.empty()) witextw_put(*s.message, s.early);
    s.early.clear();
}

// The window system was opened (or not) after the shell's own open failed:
// a server that was not yet taking connections, or was resetting, when the
// run began. The windows come now, with the graphics window; when this open
// failed too the run has no windows, and the waiting lines are dropped (they
// went to the terminal and the log as well).
void window_system_opened(bool opened) {
    ShellState& s = shell();
    if (!s.waiting) return;
    s.waiting = false;
    set_window_open_hook(nullptr);
    WindowBackend* backend = shell_backend();
    if (opened && backend != nullptr) {
        open_shell_windows(*backend);
    } else {
        s.early.clear();
    }
}

}  // namespace

int shell_start(std::string_view program, std::string_view version, bool batch) {
    ShellState& s = shell();
    s.batch = batch;
    s.handles.hinst = static_cast<std::int64_t>(::getpid());
    if (batch) return 0;
    s.program = std::string(program);
    s.caption = caption_base(program, version);
    if (shell_backend() == nullptr) {
        // The window layer's open loads the backend (no graphics window is
        // open yet, so it releases nothing). Without a display there is
        // none: the shell waits for the graphic dialogue's open, which tries
        // again, and the run goes on without windows only when that fails
        // as well.
        std::array<int, 5> out{};
        int status = -1;
        traw_win_open(0, 0, out, status);
        if (status != 0) {
            s.waiting = true;
            set_window_open_hook(window_system_opened);
            return 0;
        }
    }
    if (WindowBackend* backend = shell_backend()) open_shell_windows(*backend);
    return 0;
}

ShellWindowHandles shell_window_handles() { return shell().handles; }

void shell_msgbox(int kind, std::string_view text) {
    const BoxText box = shell_box_text(kind, text);
    WindowBackend* backend = shell().batch ? nullptr : shell_backend();
    if (backend == nullptr) {
        // As the line interface: caption and text on standard error.
        std::string out = box.caption.empty() ? std::string() : box.caption + ": ";
        out += box.text;
        out += '\n';
        std::fflush(stdout);
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, out.data(), out.size());
        return;
    }
    if (kind == 102) backend->beep();
    // Only OK can be pressed: the answer says nothing.
    (void)modal_box(kind, box.caption, box.text, BoxButtons::kOk);
}

bool shell_ask(std::string_view caption, std::string_view text) {
    WindowBackend* backend = shell().batch ? nullptr : shell_backend();
    if (backend == nullptr) return false;
    return modal_box(101, caption, text, BoxButtons::kYesNo) == kBoxYes;
}

void keep_clear_of_text_windows(int& x, int& y, int& width, int& height) {
    WindowBackend* backend = shell_backend();
    if (backend == nullptr) return;
    const ScreenRect work = work_area(backend->screen());
    // Within the work area, the frame included.
    width = std::clamp(width, 1, std::max(1, work.width - kFrameRoomWidth));
    height = std::clamp(height, 1, std::max(1, work.height - kFrameRoomHeight));
    const auto frame_w = [&] { return width + kFrameRoomWidth; };
    const auto frame_h = [&] { return height + kFrameRoomHeight; };
    x = std::clamp(x, work.x, work.right() - frame_w());
    y = std::clamp(y, work.y, work.bottom() - frame_h());
    // The frames of the text windows that are shown, or will be (the
    // message window shows with the first message).
    int left = work.right(), top = work.bottom(), right = work.x;
    for (const auto& w : shell().windows) {
        if (!w->exists || (!w->shown && w.get() != shell().message)) continue;
        left = std::min(left, w->placement[0]);
        top = std::min(top, w->placement[1]);
        right = std::max(right, w->placement[2] + kFrameRoomWidth);
    }
    if (left >= right || y + frame_h() <= top || x >= right || x + frame_w() <= left) return;
    if (work.right() - right >= frame_w()) {
        x = std::max(x, right);  // beside them
        return;
    }
    // Above them: moved up, and made lower only as far as it must.
    y = std::max(work.y, top - frame_h());
    height = std::max(1, std::min(height, top - y - kFrameRoomHeight));
}

int shell_has_msgwin(int& flag) {
    const ShellState& s = shell();
    flag = s.message != nullptr || s.waiting ? 1 : 0;
    return flag;
}

int shell_msgwin_put(std::string_view text) {
    ShellState& s = shell();
    TextWindow* w = s.message;
    if (w == nullptr && !s.waiting) return 0;
    if (text.data() == nullptr) return 1;  // no text at all: nothing to show
    std::string line(text);
    if (line.empty() || line.back() != '\n') line += '\n';
    if (w == nullptr) {
        static_cast<void>(witextw_append(s.early, line, kShellTextLimit));  // the waiting lines: no window to tell
    } else {
        witextw_put(*w, line);
    }
    return 1;
}

// The shell's text window NAME (kept in SLOT), titled with the program's
// caption and NAME: an open one only takes the new title; a new one gets the
// buttons ADD_BUTTONS puts on, ROWS lines of 80 columns and, at the text
// limit, its oldest half cut (CUT) or not.
template <class Buttons>
void open_shell_window(TextWindow*& slot, std::string_view name, std::string_view icon, int rows, bool cut,
                       std::string_view caption_base_text, Buttons add_buttons) {
    const std::string title = std::string(caption_base_text) + "    " + std::string(name);
    if (slot != nullptr) {
        witextw_set_title(*slot, "", title);
        return;
    }
    add_buttons();
    slot = witextw_new(name, title, icon, 80, rows, kShellTextLimit);
    if (slot != nullptr) {
        slot->hold = false;
        slot->cut = cut;
    }
}

void shell_msgwin(std::string_view caption_base_text) {
    open_shell_window(shell().message, "Message", "MSGWIN", 8, true, caption_base_text, [] {});
}

void shell_printwin(std::string_view caption_base_text) {
    open_shell_window(shell().print, "Print", "PRINTWIN", 24, false, caption_base_text, [] {
        witextw_add_button(" Clear ", "Remove all text from window", clear_text);
        witextw_add_button(" Stop ", "Stop adding text to window",
                           [](TextWindow&) { shell().stop_request = true; });
        witextw_add_button(" Print All ", "Hardcopy of all text", print_all);
        witextw_add_button(" Print Selected ", "Hardcopy of selected text", print_selected);
    });
}

bool shell_print_stop_requested() {
    ShellState& s = shell();
    const bool requested = s.stop_request;
    s.stop_request = false;
    return requested;
}

TextWindow* shell_message_window() { return shell().message; }
TextWindow* shell_print_window() { return shell().print; }

void shell_text_event(const WindowEventRecord& event) {
    if (event.kind != EventKind::kTextButton && event.kind != EventKind::kTextClosed) return;
    TextWindow* w = nullptr;
    for (const auto& record : shell().windows) {
        if (record->number == event.window) w = record.get();
    }
    if (w == nullptr) return;
    if (event.kind == EventKind::kTextButton) {
        if (event.value < 0 || event.value >= static_cast<int>(w->buttons.size())) return;
        // A copy: the callback may add buttons or windows.
        const TextButtonCallback callback = w->buttons[static_cast<std::size_t>(event.value)].callback;
        if (callback) callback(*w);
        return;
    }
    // Closed by the user: keep the place, forget the window.
    if (WindowBackend* backend = shell_backend(); backend != nullptr && w->exists) {
        backend->text_frame(w->number, w->placement[0], w->placement[1], w->placement[2], w->placement[3]);
        backend->text_destroy(w->number);
    }
    w->exists = false;
    w->shown = false;
}


}  // namespace brx::graphics
