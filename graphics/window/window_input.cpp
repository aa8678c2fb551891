// The window layer's message side: the window procedure (one backend event
// into the window table and the last-event record), the interactive input
// routine with its rubber-band echoes, the short pump, the abort test and
// the device control codes 911 and 912.
//
// What holds:
//  - events are taken only here, inside traw_win_input, traw_win_events and
//    traw_win_abort_test (and inside the backend's modal message box);
//  - a paste (Ctrl+V) becomes characters held in the layer's inbox, one
//    input result each; line ends and tabs become blanks, so a paste never
//    submits a line; any other control character comes as its escape
//    (pasted_control_escape), never as a key; every other character is
//    kept as it is (its code point, whatever its size); a clipboard owner
//    that does not answer in time gives nothing and a message;
//  - no typed character is lost: the short pump and the abort test hold
//    key events back for the input routine, and a key whose result is
//    replaced by a window state is taken again by the next input call;
//  - a run of printable characters already waiting (a paste, keys typed
//    ahead) can be taken in one step (traw_win_waiting_text, in UTF-8);
//    the event that ends the run stays first for the next input call;
//  - echoes are drawn by inverting the surface and erased by drawing them
//    again, so the surface is exactly as before once the drag ends;
//  - when the display is lost, or no window is left, the input routine
//    answers kind 13 at once instead of waiting for ever.
#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "graphics/window/internal/state.h"
#include "graphics/window/internal/window_layer.h"

namespace brx::graphics {
namespace {

constexpr int kCtrlV = 22;

WindowBackend* live_backend() {
    WindowLayerState& s = window_layer();
    return s.backend != nullptr && !s.display_lost ? s.backend.get() : nullptr;
}

void post(int code, int window) {
    HeldEvent h;
    h.record.window = window;
    h.posted = code;
    window_layer().inbox.push_back(h);
}

// The clipboard text as characters in the inbox.
void paste(int window) {
    WindowBackend* b = live_backend();
    if (b == nullptr) return;
    const std::optional<std::string> text = b->clipboard_text();
    if (!text) {
        if (b->clipboard_unanswered()) {
            MSGPUT("NOTHING IS PASTED: THE PROGRAM THAT HOLDS THE CLIPBOARD DID NOT ANSWER WITHIN $$ SECONDS");
            MSGFIN(kPasteWaitMs / 1000);
            MSGUSE(1);
        }
        return;
    }
    const std::vector<int> cps = utf8_code_points(*text);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        int c = cps[i];
        if (c == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n') ++i;  // one blank a line end
        if (c == '\r' || c == '\n' || c == '\t') {
            c = ' ';
        } else if (c < 32 || (c >= 127 && c < 160)) {
            c = pasted_control_escape(c);
        }
        HeldEvent h;
        h.record.kind = EventKind::kCharacter;
        h.record.window = window;
        h.record.value = c;
        window_layer().inbox.push_back(h);
    }
}

bool is_key(const HeldEvent& h) {
    if (h.posted != 0) return false;
    const EventKind k = h.record.kind;
    return k == EventKind::kCharacter || k == EventKind::kPaste || k == EventKind::kFunctionKey ||
           k == EventKind::kOtherKey;
}

void pointer_event(const WindowEventRecord& e, int code) {
    WindowEvent& ev = window_layer().event;
    ev.code = code;
    ev.x = static_cast<std::int16_t>(e.x);
    ev.y = static_cast<std::int16_t>(e.y);
    ev.window = e.window;
    ev.last_window = e.window;
}

void key_window(const WindowEventRecord& e) {
    if (valid_window(e.window)) window_layer().event.window = e.window;
}

// The window system lost what the window showed in the rectangle of E: the
// windows in it without backing store are cleared and must be drawn again
// (those with backing store are shown again from their surfaces).
void expose(const WindowEventRecord& e) {
    const WindowRecord* w = window_record(e.window);
    if (w == nullptr) return;
    DeviceRect r{0, 0, w->client_w, w->client_h};
    if (e.width > 0 && e.height > 0) r = DeviceRect{e.x, e.y, e.width, e.height};
    expose_tree(e.window, r);
}

}  // namespace

// ---------------------------------------------------------------------------
// The window procedure
// ---------------------------------------------------------------------------

void window_procedure(const HeldEvent& h) {
    WindowLayerState& s = window_layer();
    WindowEventRecord e = h.record;
    if (e.kind == EventKind::kPress || e.kind == EventKind::kRelease || e.kind == EventKind::kMotion) route_pointer(e);
    if (h.posted != 0) {
        s.event.code = h.posted;
        s.event.value = e.window;
        return;
    }
    s.event.modifiers = e.modifiers;
    switch (e.kind) {
    case EventKind::kCharacter:
        key_window(e);
        if (e.value == kCtrlV) {
            paste(e.window);
        } else {
            s.event.code = 7;
            s.event.value = e.value;
        }
        break;
    case EventKind::kPaste:
        key_window(e);
        paste(e.window);
        break;
    case EventKind::kFunctionKey:
        if (e.value >= 1 && e.value <= 16) {
            key_window(e);
            s.event.code = 9;
            s.event.value = e.value;
        }
        break;
    case EventKind::kOtherKey:
        if (e.value >= 33 && e.value <= 47) {
            key_window(e);
            s.event.code = 10;
            s.event.value = e.value;
        }
        break;
    case EventKind::kPress:
    case EventKind::kRelease:
        if (e.value == 1 || e.value == 2) {
            const bool down = e.kind == EventKind::kPress;
            pointer_event(e, down ? 3 : 4);
            s.event.value = e.value;
            (e.value == 1 ? s.event.left_down : s.event.right_down) = down;
        }
        break;
    case EventKind::kMotion:
        pointer_event(e, 5);
        s.event.left_down = (e.value & 1) != 0;
        s.event.right_down = (e.value & 2) != 0;
        break;
    case EventKind::kResize:
        // Only a window of its own has a size the window system gives.
        if (const WindowRecord* w = window_record(e.window); w != nullptr && !is_child(*w))
            window_resized(e.window, e.width, e.height);
        break;
    case EventKind::kExpose: expose(e); break;
    case EventKind::kCloseRequest:
        if (WindowRecord* w = window_record(e.window); w != nullptr && w->state < kClosePending) {
            w->state += kClosePending;
            post(98, e.window);
        }
        break;
    case EventKind::kDestroyed:
        if (WindowRecord* w = window_record(e.window); w != nullptr && w->exists) {
            w->exists = false;
            children_gone(e.window);
            post(99, e.window);
        }
        break;
    case EventKind::kHotKey:
        if (s.hot_key_registered) s.hot_key_pending = e.value != 0 ? e.value : 27;
        break;
    case EventKind::kDisplayLost:
        s.display_lost = true;
        for (WindowRecord& w : s.windows) w.exists = false;
        break;
    case EventKind::kTextButton:
    case EventKind::kTextClosed:
        if (s.text_events) s.text_events(e);
        break;
    case EventKind::kNone: break;
    }
}

bool take_event(bool wait, HeldEvent& event) {
    WindowLayerState& s = window_layer();
    present_pending();
    if (!s.inbox.empty()) {
        event = s.inbox.front();
        s.inbox.pop_front();
        return true;
    }
    WindowBackend* b = live_backend();
    if (b == nullptr) return false;
    event = HeldEvent{};
    if (b->next_event(wait, event.record)) return true;
    // A backend that cannot wait has lost its display.
    if (wait) {
        event.record.kind = EventKind::kDisplayLost;
        return true;
    }
    return false;
}

int modal_box(int kind, std::string_view caption, std::string_view text, BoxButtons buttons) {
    const int safe = buttons == BoxButtons::kYesNo ? kBoxNo : kBoxOk;
    WindowBackend* b = live_backend();
    if (b == nullptr) return safe;
    const int answer = b->message_box(kind, caption, text, buttons);
    // A display lost while the box was up (the box gave its safe answer
    // then) is known now, not at the next prompt.
    if (b->display_gone()) {
        HeldEvent lost;
        lost.record.kind = EventKind::kDisplayLost;
        window_procedure(lost);
        return safe;
    }
    return answer;
}

void set_text_window_events(std::function<void(const WindowEventRecord&)> handler) {
    window_layer().text_events = std::move(handler);
}

void set_window_open_hook(std::function<void(bool opened)> hook) { window_layer().open_hook = std::move(hook); }

// ---------------------------------------------------------------------------
// Interactive input
// ---------------------------------------------------------------------------

namespace {

struct Drag {
    bool active = false;
    int window = 0;
    int start_x = 0, start_y = 0, end_x = 0, end_y = 0;
};

class InputRun {
public:
    InputRun(int mode, std::span<const int, 5> flags, std::span<const float, 2> reference, std::span<const int> windows)
        : mode_(mode), flags_(flags), reference_(reference), windows_(windows) {}

    struct Outcome {
        WindowInputResult result;
        int x = 0, y = 0, start_x = 0, start_y = 0, window = 0;
    };
    Outcome out;
    Drag drag;

    int position(int n) const {
        int pos = 0;
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            if (windows_[i] == n) pos = static_cast<int>(i) + 1;
        }
        return pos;
    }

    void set_cursors(int shape) const {
        for (int n : windows_) {
            const WindowRecord* w = window_record(n);
            if (w != nullptr && w->exists && w->cursor == -1) show_cursor(n, shape);
        }
    }

    // The result of the last event, when it gives one.
    bool examine() {
        const WindowEvent& ev = window_layer().event;
        if (ev.code == 0) return false;
        if (ev.code == 98 || ev.code == 99) {
            if (window_layer().event_switch == 0) return false;
            finish(13, ev.value, 0, ev.value);
            return true;
        }
        const int pos = drag.active ? position(drag.window) : position(ev.window);
        if (!drag.active && pos == 0) return false;
        switch (ev.code) {
        case 3: return press(ev, pos);
        case 5: return move(ev, pos);
        case 4: return release(ev, pos);
        case 7:
            if (drag.active) return false;
            finish(2, ev.value, 0, pos);
            return true;
        case 9:
            if (drag.active) return false;
            finish(3, ev.value, 0, pos);
            return true;
        case 10:
            if (drag.active) return false;
            finish(4, (ev.left_down ? 1 : 0) + (ev.right_down ? 2 : 0), ev.value, pos);
            return true;
        default: return false;
        }
    }

    // A window whose state is set: its report ends the input.
    bool window_state() {
        WindowLayerState& s = window_layer();
        if (s.event_switch == 0 || s.event.code == 98 || s.event.code == 99) return false;
        for (int n = 1; n <= kMaxWindows; ++n) {
            WindowRecord* w = window_record(n);
            if (w == nullptr || w->state <= 0) continue;
            if (w->state >= kClosePending) {
                finish(13, n, 0, n);
            } else {
                finish(w->state + 10, n, 0, n);
                w->state = 0;
            }
            return true;
        }
        return false;
    }

    void end_drag() {
        if (!drag.active) return;
        echo();
        hold_pointer(drag.window, false);
        drag.active = false;
    }

private:
    void finish(int kind, int value, int extra, int window) {
        out.result.kind = kind;
        out.result.value = value;
        out.result.extra = extra;
        out.window = window;
    }
    void at_pointer(const WindowEvent& ev) {
        out.x = ev.x;
        out.y = ev.y;
    }
    [[nodiscard]] bool rubber() const { return mode_ == 7 || mode_ == 8; }

    bool press(const WindowEvent& ev, int pos) {
        if (mode_ == 0 && flags_[4] == 1) {
            finish(1, ev.value, 1, pos);
            at_pointer(ev);
            return true;
        }
        if (rubber() && !drag.active) {
            WindowRecord* w = window_record(ev.window);
            if (w == nullptr) return false;
            drag.active = true;
            drag.window = ev.window;
            drag.start_x = ev.x;
            drag.start_y = ev.y;
            if (flags_[0] == 1) {
                const float side = static_cast<float>(std::min(w->max_x, w->max_y));
                drag.start_x = static_cast<int>(side * reference_[0]);
                drag.start_y = w->max_y - static_cast<int>(side * reference_[1]);
            }
            follow(ev);
            hold_pointer(drag.window, true);
            echo();
        }
        return false;
    }

    bool move(const WindowEvent& ev, int pos) {
        if (drag.active) {
            echo();
            follow(ev);
            echo();
            return false;
        }
        if (flags_[2] != 1) return false;
        finish(5, 0, 0, pos);
        at_pointer(ev);
        return true;
    }

    bool release(const WindowEvent& ev, int pos) {
        if (drag.active) {
            echo();
            follow(ev);
            echo();
            end_drag();
            finish(1, ev.value, 0, pos);
            out.x = drag.end_x;
            out.y = drag.end_y;
            out.start_x = drag.start_x;
            out.start_y = drag.start_y;
            return true;
        }
        if (rubber()) return false;
        finish(1, ev.value, 0, pos);
        at_pointer(ev);
        return true;
    }

    // The end point follows the pointer, kept inside the client area.
    void follow(const WindowEvent& ev) {
        const WindowRecord* w = window_record(drag.window);
        const int cw = w != nullptr ? w->client_w : 1, ch = w != nullptr ? w->client_h : 1;
        drag.end_x = std::clamp(ev.x, 0, std::max(cw - 1, 0));
        drag.end_y = std::clamp(ev.y, 0, std::max(ch - 1, 0));
    }

    void echo() const {
        WindowRecord* w = window_record(drag.window);
        if (w == nullptr || window_context(drag.window) == nullptr) return;
        if (mode_ == 7) {
            invert_line(w->cr.get(), drag.start_x, drag.start_y, drag.end_x, drag.end_y);
        } else {
            invert_dotted_rect(w->cr.get(), drag.start_x, drag.start_y, drag.end_x, drag.end_y);
        }
        DeviceRect r;
        r.add(drag.start_x, drag.start_y, 1.0);
        r.add(drag.end_x, drag.end_y, 1.0);
        present_window(drag.window, r);
    }

    int mode_;
    std::span<const int, 5> flags_;
    std::span<const float, 2> reference_;
    std::span<const int> windows_;
};

bool any_window_exists() {
    for (int n = 1; n <= kMaxWindows; ++n) {
        const WindowRecord* w = window_record(n);
        if (w != nullptr && w->exists) return true;
    }
    return false;
}

}  // namespace

void traw_win_input(int mode, std::span<const int, 5> flags, std::span<const float, 2> reference,
                    std::span<const int> windows, int& x, int& y, int& start_x, int& start_y, WindowInputResult& result,
                    int& window) {
    WindowLayerState& s = window_layer();
    InputRun run(mode, flags, reference, windows);
    run.set_cursors(mode == 0 ? 3 : (mode > 0 ? 1 : 14));
    s.event.code = 0;
    bool done = false;
    for (int round = 0; !done; ++round) {
        if (s.display_lost || live_backend() == nullptr || !any_window_exists()) {
            // Nothing can come any more: the windows are gone.
            run.end_drag();
            const int n = windows.empty() ? 0 : windows.front();
            run.out.result = WindowInputResult{n, 13, 0, 0};
            run.out.window = n;
            break;
        }
        HeldEvent held, answered;
        bool taken = false;
        if (round > 0) {
            if (!take_event(true, held)) continue;
            taken = true;
        }
        while (!done) {
            if (!taken && !take_event(false, held)) break;
            taken = false;
            s.event.code = 0;
            window_procedure(held);
            done = run.examine();
            if (done) answered = held;
        }
        if (run.window_state()) {
            // A key answered in this pass is taken again by the next call.
            if (done && is_key(answered)) s.inbox.push_front(answered);
            done = true;
        }
    }
    run.end_drag();  // a window state or a close ended a drag: its echo goes
    present_pending();
    run.set_cursors(0);
    result = run.out.result;
    result.modifiers = s.event.modifiers & 15;
    x = run.out.x;
    y = run.out.y;
    start_x = run.out.start_x;
    start_y = run.out.start_y;
    window = run.out.window;
}

// ---------------------------------------------------------------------------
// Short pump, abort test, control codes
// ---------------------------------------------------------------------------

void traw_win_events(int& x, int& y, int& window, int request, int& value) {
    WindowLayerState& s = window_layer();
    std::deque<HeldEvent> keys;
    HeldEvent h;
    while (take_event(false, h)) {
        if (is_key(h)) {
            keys.push_back(h);
        } else {
            window_procedure(h);
        }
    }
    s.inbox.insert(s.inbox.begin(), keys.begin(), keys.end());
    present_pending();
    x = s.event.x;
    y = s.event.y;
    if (request == 1) value = s.event.left_down ? 1 : 0;
    if (request == 2) value = s.event.right_down ? 1 : 0;
    window = valid_window(s.event.last_window) ? s.event.last_window : 0;
}

void traw_win_abort_test(int& flag) {
    WindowLayerState& s = window_layer();
    flag = 0;
    if (!s.hot_key_registered) return;
    HeldEvent h;
    if (take_event(false, h)) {
        if (h.posted == 0 && (h.record.kind == EventKind::kHotKey || h.record.kind == EventKind::kDisplayLost)) {
            window_procedure(h);
        } else {
            s.inbox.push_front(h);
        }
    }
    if (s.hot_key_pending == 0) return;
    const int answer =
        modal_box(101, "Abort command", "Enter YES to abort command, NO to continue", BoxButtons::kYesNo);
    if (answer == kBoxYes) flag = s.hot_key_pending;
    s.hot_key_pending = 0;
}

bool traw_win_close_pending() {
    int x = 0, y = 0, window = 0, value = 0;
    traw_win_events(x, y, window, 0, value);
    if (window_layer().display_lost) return false;
    for (int n = 1; n <= kMaxWindows; ++n) {
        const WindowRecord* w = window_record(n);
        if (w == nullptr) continue;
        if (w->exists && w->state >= kClosePending) return true;
        // Destroyed from outside (not released by the program): closed.
        if (w->in_use && !w->exists) return true;
    }
    return false;
}

std::string traw_win_waiting_text() {
    WindowLayerState& s = window_layer();
    const auto printable = [](const HeldEvent& h) {
        const int v = h.record.value;
        return h.posted == 0 && h.record.kind == EventKind::kCharacter && ((v >= 32 && v < 127) || v >= 160);
    };
    std::string text;
    for (;;) {
        if (!s.inbox.empty()) {
            if (!printable(s.inbox.front())) break;
            append_utf8(text, s.inbox.front().record.value);
            s.inbox.pop_front();
            continue;
        }
        WindowBackend* b = live_backend();
        HeldEvent h;
        if (b == nullptr || !b->next_event(false, h.record)) break;
        if (printable(h)) {
            append_utf8(text, h.record.value);
        } else if (h.record.kind == EventKind::kPaste ||
                   (h.record.kind == EventKind::kCharacter && h.record.value == kCtrlV)) {
            key_window(h.record);
            paste(h.record.window);  // its characters go on the run
        } else {
            s.inbox.push_back(h);  // the inbox is empty: it is the next event
            break;
        }
    }
    return text;
}

void traw_win_scroll(int code, std::span<const int> values, int& answer) {
    WindowLayerState& s = window_layer();
    answer = 411;
    if (code == 911 && !values.empty()) {
        s.event_switch = values[0];
        answer = 0;
    } else if (code == 912 && values.size() >= 2) {
        answer = 0;
        WindowRecord* w = window_record(values[0]);
        if (w == nullptr || window_context(values[0]) == nullptr) return;
        const int dy = values[1];
        // The surface is scrolled by the layer itself (it holds every
        // pixel); the strip uncovered takes the background.
        SurfacePtr copy(
            cairo_surface_create_similar_image(w->surface.get(), CAIRO_FORMAT_RGB24, w->surface_w, w->surface_h));
        ContextPtr c(cairo_create(copy.get()));
        cairo_set_source_surface(c.get(), w->surface.get(), 0, 0);
        cairo_paint(c.get());
        c.reset();
        s.canvas.fill(w->cr.get(), w->background, DeviceRect{0, 0, w->surface_w, w->surface_h});
        cairo_save(w->cr.get());
        cairo_set_source_surface(w->cr.get(), copy.get(), 0, dy);
        cairo_paint(w->cr.get());
        cairo_restore(w->cr.get());
        present_window(values[0], DeviceRect{0, 0, w->surface_w, w->surface_h});
        w->state = 0;
    }
}

}  // namespace brx::graphics
