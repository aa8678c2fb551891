// Text windows: pop-up windows with a read-only text and an optional row of
// buttons with tooltips (the shell's message and print windows).
//
// A record's life: witextw_new makes it with the pending buttons and its
// window, hidden; the first witextw_put shows it; witextw_stack places the
// windows one above the other from the bottom of the desktop. When the
// user closes a window (shell_text_event, kTextClosed) the record keeps the
// frame rectangle; the next witextw_put makes the window again there.
//
// What holds:
//  - at most kMaxShellTextWindows records and kMaxTextButtons buttons per
//    record; further ones are refused (null, or the button ignored);
//  - the record's text is what the window shows, whole, after every change;
//    the window is given only what changed: a line added at the end and
//    the number of lines a cut took from the front;
//  - witextw_append never drops the newest line: the cut takes the oldest
//    part up to the first line end at or after the middle.
#include <algorithm>
#include <string>

#include "graphics/window/internal/shell_state.h"
#include "graphics/window/internal/state.h"

namespace brx::graphics {
namespace {

ShellState& shell() { return window_side_state().shell; }

// Scroll-bar room around the text, in pixels.
constexpr int kScrollBar = 16;

TextWindowSpec spec_of(const TextWindow& w) {
    TextWindowSpec spec;
    spec.title = w.title;
    spec.columns = w.columns;
    spec.rows = w.rows;
    for (const TextButton& b : w.buttons) {
        spec.button_labels.push_back(b.label);
        spec.button_tooltips.push_back(b.tooltip);
    }
    spec.left = w.placement[0];
    spec.top = w.placement[1];
    spec.right = w.placement[2];
    spec.bottom = w.placement[3];
    return spec;
}

// Makes the window of a record that has none.
void witextw_create(TextWindow& w) {
    if (w.exists) return;
    WindowBackend* backend = shell_backend();
    if (backend == nullptr) return;
    w.exists = backend->text_create(w.number, spec_of(w));
    w.shown = false;
    if (w.exists && !w.text.empty()) backend->text_set_contents(w.number, w.text);
}

}  // namespace

void witextw_add_button(std::string_view label, std::string_view tooltip, TextButtonCallback callback) {
    ShellState& s = shell();
    if (label.empty() || !callback || static_cast<int>(s.pending.size()) >= kMaxTextButtons) return;
    s.pending.push_back(TextButton{std::string(label), std::string(tooltip), std::move(callback)});
}

TextWindow* witextw_new(std::string_view name, std::string_view title, std::string_view icon, int columns, int rows,
                        int limit) {
    ShellState& s = shell();
    if (static_cast<int>(s.windows.size()) >= kMaxShellTextWindows) {
        s.pending.clear();
        return nullptr;
    }
    auto w = std::make_unique<TextWindow>();
    w->number = static_cast<int>(s.windows.size()) + 1;
    w->name = name;
    w->title = title;
    w->icon = icon;
    w->columns = columns > 0 ? columns : 80;
    w->rows = rows > 0 ? rows : 24;
    w->limit = limit > 0 ? limit : kDefaultTextLimit;
    w->buttons = std::move(s.pending);
    s.pending.clear();
    witextw_create(*w);
    s.windows.push_back(std::move(w));
    return s.windows.back().get();
}

void witextw_set_title(TextWindow& w, std::string_view name, std::string_view title) {
    if (!name.empty()) w.name = name;
    if (title.empty()) return;
    w.title = title;
    if (WindowBackend* backend = shell_backend(); backend != nullptr && w.exists) {
        backend->text_set_title(w.number, w.title);
    }
}

int witextw_append(std::string& text, std::string_view add, int limit) {
    const std::size_t k = text.size();
    const std::size_t l = add.size();
    if (k == 0 || (limit > 0 && static_cast<std::size_t>(limit) <= l)) {
        text.assign(add);
        return -1;
    }
    int dropped = 0;
    if (limit > 0 && k + l > static_cast<std::size_t>(limit)) {
        const std::size_t cut = text.find('\n', k / 2);
        // Every text put with a limit ends with a line end, so there is
        // one; without one the old text goes whole.
        if (cut == std::string::npos) {
            text.assign(add);
            return -1;
        }
        dropped = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut + 1), '\n'));
        text.erase(0, cut + 1);
    }
    text.append(add);
    return dropped;
}

void witextw_put(TextWindow& w, std::string_view text) {
    if (text.empty()) return;
    const int limit = w.cut && !w.hold ? w.limit : 0;
    witextw_create(w);
    WindowBackend* backend = shell_backend();
    if (backend != nullptr && w.exists && !w.shown) {
        backend->text_show(w.number);
        w.shown = true;
    }
    const int dropped = witextw_append(w.text, text, limit);
    if (backend == nullptr || !w.exists) return;
    // The window's text changes in place: only the new line goes over.
    if (dropped < 0) {
        backend->text_set_contents(w.number, w.text);
    } else {
        backend->text_append(w.number, text, dropped);
    }
}

const std::string& witextw_text(const TextWindow& w) { return w.text; }
std::string_view witextw_name(const TextWindow& w) { return w.name; }

ScreenRect work_area(const ScreenInfo& screen) {
    if (screen.work_width > 0 && screen.work_height > 0)
        return ScreenRect{screen.work_x, screen.work_y, screen.work_width, screen.work_height};
    return ScreenRect{0, 0, screen.width, screen.height};
}

// The frames stand one above the other from the bottom of the work area,
// at its left edge, title bars and edges included; each record keeps its
// frame's top left and its client size.
void witextw_stack() {
    WindowBackend* backend = shell_backend();
    if (backend == nullptr) return;
    const ScreenRect work = work_area(backend->screen());
    int cell_w = 8, cell_h = 16;
    backend->text_cell(cell_w, cell_h);
    int bottom = work.bottom();
    for (const auto& w : shell().windows) {
        if (!w->exists) break;
        const int width = w->columns * cell_w + kScrollBar;
        const int height = w->rows * cell_h + kScrollBar;
        const int top = bottom - height - kFrameRoomHeight;
        backend->text_move(w->number, work.x, top, width, height);
        w->placement = {work.x, top, work.x + width, top + height};
        bottom = top;
    }
}

}  // namespace brx::graphics
