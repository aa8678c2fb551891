// The graphics window layer: the window table, screen and colour set-up,
// window creation and control, and drawing in the current window. Input,
// the window procedure and the pumps are in window_input.cpp; child windows,
// the composition of what a top-level window shows and the pointer's way to
// the window under it in window_tree.cpp; the backend choice in
// window_open.cpp.
//
// Every pixel is drawn here with the canvas on the window's surface; the
// changed rectangles are gathered per top-level window and handed to the
// backend when the layer next takes events (a window system shows changes
// only from its event loop). A window with
// backing store keeps a surface at least as large as its client area (it
// grows with the window and is kept when the window shrinks); one without
// has a surface of exactly its client size, cleared when the window system
// says it must be painted (state 2: the caller draws it again).
//
// Bad numbers and calls out of order do nothing and read or write nothing
// outside the table: window numbers outside 1..10, a mode outside 1..4,
// drawing with no current window, any call before traw_win_open.
#include <algorithm>

#include "graphics/window/internal/state.h"
#include "graphics/window/internal/window_layer.h"

namespace brx::graphics {

WindowLayerState& window_layer() { return window_side_state().window_layer; }

WindowRecord* window_record(int n) {
    if (!valid_window(n)) return nullptr;
    WindowRecord& w = window_layer().windows[static_cast<std::size_t>(n)];
    return w.in_use ? &w : nullptr;
}

namespace {

constexpr int kLargestSide = 16384;

WindowBackend* live_backend() {
    WindowLayerState& s = window_layer();
    return s.backend != nullptr && !s.display_lost ? s.backend.get() : nullptr;
}

// A surface of W x H filled with colour index BACKGROUND, the old contents
// (if any) in its top-left corner.
bool make_surface(WindowRecord& w, int width, int height) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    ContextPtr cr(make_canvas_context(surface.get()));
    window_layer().canvas.fill(cr.get(), w.background, DeviceRect{0, 0, width, height});
    if (w.surface) {
        cairo_save(cr.get());
        cairo_set_source_surface(cr.get(), w.surface.get(), 0, 0);
        cairo_rectangle(cr.get(), 0, 0, std::min(width, w.surface_w), std::min(height, w.surface_h));
        cairo_fill(cr.get());
        cairo_restore(cr.get());
    }
    w.cr = std::move(cr);
    w.surface = std::move(surface);
    w.surface_w = width;
    w.surface_h = height;
    return true;
}

// Window N's surface is new: everything it shows is shown anew.
void surface_changed(int n) {
    if (const WindowRecord* w = window_record(n)) present_window(n, DeviceRect{0, 0, w->client_w, w->client_h});
}

// Release window N: the window itself (when DESTROY), its surfaces and its
// record. The backend lets go of the surface it shows first; a child's
// place in its parent is shown anew without it.
void release_window(int n, bool destroy) {
    WindowLayerState& s = window_layer();
    WindowRecord& w = s.windows[static_cast<std::size_t>(n)];
    if (!w.in_use) return;
    const int parent = w.parent;
    const DeviceRect area{w.x, w.y, w.client_w, w.client_h};
    const bool child = is_child(w);
    if (WindowBackend* b = live_backend(); b != nullptr && w.exists && !child) {
        if (destroy) {
            b->destroy_window(n);
        } else {
            b->set_surface(n, nullptr);
        }
    }
    children_gone(n);
    const bool was_seen = w.visible && w.exists;
    w = WindowRecord{};
    if (s.current == n) s.current = 0;
    if (s.captured == n) s.captured = 0;
    if (s.pointer_window == n) s.pointer_window = 0;
    if (child && was_seen) present_window(parent, area);
}

void clear_low_state(WindowRecord& w) { w.state = w.state >= kClosePending ? kClosePending : 0; }

// The drawing target: the current window's context, null when none.
cairo_t* target() { return window_context(window_layer().current); }

void after_drawing(const DeviceRect& r) { present_window(window_layer().current, r); }

// Window N shown or hidden.
void set_visible(int n, bool visible) {
    WindowRecord* w = window_record(n);
    if (w == nullptr || w->visible == visible) return;
    w->visible = visible;
    if (is_child(*w)) {
        present_window(w->parent, DeviceRect{w->x, w->y, w->client_w, w->client_h});
    } else if (visible) {
        surface_changed(n);
    }
}

// Child window N on top of its siblings.
void raise_child(int n) {
    WindowLayerState& s = window_layer();
    WindowRecord* w = window_record(n);
    if (w == nullptr || !is_child(*w)) return;
    for (int k = 1; k <= kMaxWindows; ++k) {
        const WindowRecord* c = window_record(k);
        if (c != nullptr && k != n && c->parent == w->parent && c->order >= w->order) {
            w->order = ++s.last_order;
            child_area_changed(n, DeviceRect{});
            return;
        }
    }
}

// The window a creation in MODE with PARENT is an area of: the parent
// graphics window (mode 2), a window of the layer named by its handle
// (mode 3); 0 for a window of its own (a popup, an adopted window, a
// parent the layer does not know).
int area_parent(int mode, std::int64_t parent) {
    if (mode == 2) return static_cast<int>(parent);
    if (mode == 3) return window_of_handle(parent);
    return 0;
}

}  // namespace

std::string latin1_to_utf8(std::span<const std::int32_t> words, int count) {
    std::string out;
    const int n = std::max(0, std::min(count, static_cast<int>(words.size())));
    for (int i = 0; i < n; ++i) append_utf8(out, words[static_cast<std::size_t>(i)] & 0xff);
    return out;
}

// The code points of a UTF-8 text (a byte that starts no valid sequence
// counts as itself).
std::vector<int> utf8_code_points(std::string_view text) {
    std::vector<int> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        int cp = len == 1 ? c : c & (0x7f >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = ok && (d & 0xc0) == 0x80;
            cp = (cp << 6) | (d & 0x3f);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

cairo_t* window_context(int n) {
    WindowRecord* w = window_record(n);
    if (w == nullptr) return nullptr;
    if (!w->surface) {
        if (!make_surface(*w, w->surface_w, w->surface_h)) return nullptr;
        surface_changed(n);
    }
    return w->cr.get();
}

void clear_surface(int n) {
    cairo_t* cr = window_context(n);
    if (cr == nullptr) return;
    const WindowRecord* w = window_record(n);
    const DeviceRect all{0, 0, w->surface_w, w->surface_h};
    window_layer().canvas.fill(cr, w->background, all);
    present_window(n, all);
}

void window_resized(int n, int width, int height) {
    WindowRecord* w = window_record(n);
    if (w == nullptr || width <= 0 || height <= 0) return;  // minimised
    if (width == w->client_w && height == w->client_h) return;
    const DeviceRect before{w->x, w->y, w->client_w, w->client_h};
    w->client_w = width;
    w->client_h = height;
    if (is_child(*w)) {
        child_area_changed(n, before);
    } else {
        surface_changed(n);  // the shown image takes the new size
    }
    w->state = w->state >= kClosePending ? kClosePending + 1 : 1;
    width = std::min(width, kLargestSide);
    height = std::min(height, kLargestSide);
    const bool grows = width > w->surface_w || height > w->surface_h;
    if ((w->backing && grows) || (!w->backing && (width != w->surface_w || height != w->surface_h))) {
        if (!w->surface) {  // not made yet: it will be at this size
            w->surface_w = width;
            w->surface_h = height;
        } else if (make_surface(*w, width, height)) {
            surface_changed(n);
        }
    }
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

void traw_win_init(std::int64_t parent, std::int64_t instance) {
    WindowLayerState& s = window_layer();
    s.parent = parent;
    s.instance = instance;
    s.current = 0;
    s.canvas.force_colour(false, 0);
    s.echo_x.clear();
    s.echo_y.clear();
}

namespace {

void open_window_system(int colour_option, int background_option, std::span<int, 5> out, int& status) {
    WindowLayerState& s = window_layer();
    std::fill(out.begin(), out.end(), 0);
    for (int n = 1; n <= kMaxWindows; ++n) release_window(n, true);
    if (s.backend == nullptr || s.display_lost) {
        s.backend.reset();
        s.display_lost = false;
        s.inbox.clear();
        std::string reason;
        s.backend = choose_backend(reason);
        if (s.backend == nullptr) {
            s.failure = reason.empty() ? std::string("the window system could not be opened") : reason;
            s.opened = false;
            status = 1;
            return;
        }
    }
    s.failure.clear();
    s.screen = s.backend->screen();
    const int bits = std::clamp(s.screen.bits_per_pixel, 1, 8);
    s.colour_count = 1 << bits;
    // Background flag: 1 puts black at index 0.
    if (s.colour_count > 2) {
        s.background_black = !(background_option == 1 || background_option == 2);
    } else {
        s.background_black = !(background_option == 0 || background_option == 3);
    }
    // A palette or plain colours: on a true-colour surface both give the
    // exact colour, so the colour option changes nothing here.
    (void)colour_option;
    s.canvas.colours.set_up(s.background_black);
    s.event = WindowEvent{};
    s.opened = true;
    out[0] = s.screen.width;
    out[1] = s.screen.height;
    out[2] = s.screen.width_mm;
    out[3] = s.colour_count - 1;
    out[4] = 235;
    status = 0;
}

}  // namespace

void traw_win_open(int colour_option, int background_option, std::span<int, 5> out, int& status) {
    open_window_system(colour_option, background_option, out, status);
    // A copy: the hook may take itself away.
    if (const auto hook = window_layer().open_hook) hook(status == 0);
}

void window_layer_reset() {
    WindowLayerState& s = window_layer();
    for (int n = 1; n <= kMaxWindows; ++n) release_window(n, true);
    s.backend.reset();
    s = WindowLayerState{};
}

const std::string& window_open_failure() { return window_layer().failure; }
WindowBackend* window_backend() { return window_layer().backend.get(); }
void use_offscreen_backend(std::string_view script, std::string_view png_dir) {
    WindowLayerState& s = window_layer();
    s.offscreen_requested = true;
    s.offscreen_script = std::string(script);
    s.offscreen_png_dir = std::string(png_dir);
}
void set_gtk_module_path(std::string_view path) { window_layer().gtk_module_path = std::string(path); }

cairo_surface_t* window_surface(int window) {
    // The window's own pixels (its backing store), not what it shows.
    WindowRecord* w = window_record(window);
    return w != nullptr && window_context(window) != nullptr ? w->surface.get() : nullptr;
}

bool window_display_lost() { return window_layer().display_lost; }

std::span<const float> window_echo_x() { return window_layer().echo_x; }
std::span<const float> window_echo_y() { return window_layer().echo_y; }

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

void traw_win_create(int n, int mode, std::int64_t parent, std::span<const int, 11> block, TextWords title) {
    WindowLayerState& s = window_layer();
    WindowBackend* b = live_backend();
    if (!valid_window(n) || mode < 1 || mode > 4 || b == nullptr || !s.opened) return;
    if (mode == 2 && (!valid_window(static_cast<int>(parent)) || window_record(static_cast<int>(parent)) == nullptr ||
                      static_cast<int>(parent) == n)) {
        return;
    }
    release_window(n, true);
    const int inside = area_parent(mode, parent);
    if (inside == n) return;
    WindowSpec spec;
    spec.mode = mode;
    spec.parent = static_cast<int>(parent);
    spec.hidden = block[0] != 0;
    spec.x = block[2];
    spec.y = block[3];
    spec.width = std::clamp(block[4], 1, kLargestSide);
    spec.height = std::clamp(block[5], 1, kLargestSide);
    spec.border = block[10] != 0;
    spec.title = latin1_to_utf8(title, static_cast<int>(title.size()));
    // A popup of its own on the screen keeps clear of the shell's text
    // windows and within the work area.
    if (inside == 0 && mode == 1) keep_clear_of_text_windows(spec.x, spec.y, spec.width, spec.height);
    // A child is an area of its parent, kept by the layer alone; any other
    // window is one of the backend's.
    if (inside == 0 && !b->create_window(n, spec)) return;

    WindowRecord& w = s.windows[static_cast<std::size_t>(n)];
    w.mode = mode;
    w.parent = inside;
    w.background = std::clamp(block[1], -3, 256);
    w.backing = block[7] >= 0;
    w.recording = block[7] > 0;
    int cw = 0, ch = 0;
    if (inside == 0) b->client_size(n, cw, ch);
    if (cw <= 0 || ch <= 0) {
        cw = spec.width;
        ch = spec.height;
    }
    w.client_w = cw;
    w.client_h = ch;
    w.surface_w = std::min(cw, kLargestSide);
    w.surface_h = std::min(ch, kLargestSide);
    if (!spec.hidden && !make_surface(w, w.surface_w, w.surface_h)) {
        if (inside == 0) b->destroy_window(n);
        w = WindowRecord{};
        return;
    }
    w.in_use = true;
    w.exists = true;
    w.max_x = cw - 1;
    w.max_y = ch - 1;
    w.state = 0;
    w.cursor = -1;
    if (inside != 0) {
        w.x = spec.x;
        w.y = spec.y;
        w.handle = child_handle(n);
        w.order = ++s.last_order;
    }
    set_visible(n, !spec.hidden);
    if (mode == 1) {
        s.current = n;
        s.canvas.transform = CanvasTransform::window(w.max_y);
        s.hot_key_registered = true;
    }
}

void traw_win_select(int n) {
    WindowLayerState& s = window_layer();
    WindowRecord* w = window_record(n);
    if (w == nullptr) return;
    s.current = n;
    s.canvas.transform = CanvasTransform::window(w->max_y);
    if (is_child(*w)) {
        raise_child(n);
    } else if (WindowBackend* b = live_backend(); b != nullptr && w->exists) {
        b->raise(n);
    }
}

void traw_win_control(int code, int n, int a, int b) {
    WindowRecord* w = window_record(n);
    if (w == nullptr) return;
    const bool child = is_child(*w);
    WindowBackend* be = w->exists && !child ? live_backend() : nullptr;
    switch (code) {
    case 1: release_window(n, a != 0); return;
    case 4:
        if (a != 0) window_context(n);  // a window seen has its surface
        if (be != nullptr) be->show(n, a != 0, a == 0 && b == 1);
        set_visible(n, a != 0 || (!child && b == 1));  // a minimised window keeps its image
        break;
    case 6:
        if (a == 0) return;
        if (child) raise_child(n);
        if (be != nullptr) be->raise(n);
        return;
    case 7:
        if (child) {
            const DeviceRect before{w->x, w->y, w->client_w, w->client_h};
            w->x = a;
            w->y = b;
            child_area_changed(n, before);
        }
        if (be != nullptr) be->move(n, a, b);
        break;
    case 8:
        if (a <= 0 || b <= 0) return;
        if (be != nullptr) be->resize(n, a, b);
        window_resized(n, a, b);
        break;
    default: return;
    }
    clear_low_state(*w);
}

void traw_win_size(int mode, std::int64_t n, bool store, int& max_x, int& max_y) {
    WindowLayerState& s = window_layer();
    int number = 0;
    if (mode == 3) {
        number = window_of_handle(n);
        store = false;
    } else if (n >= 1 && n <= kMaxWindows) {
        number = static_cast<int>(n);
    }
    WindowRecord* w = window_record(number);
    if (w == nullptr) return;
    int cw = w->client_w, ch = w->client_h;
    if (WindowBackend* b = live_backend(); b != nullptr && w->exists && !is_child(*w)) {
        int bw = 0, bh = 0;
        b->client_size(number, bw, bh);
        if (bw > 0 && bh > 0) {
            cw = bw;
            ch = bh;
        }
    }
    max_x = cw - 1;
    max_y = ch - 1;
    if (store) {
        w->max_x = max_x;
        w->max_y = max_y;
        if (s.current == number) s.canvas.transform = CanvasTransform::window(w->max_y);
    }
}

void traw_win_handle(int n, std::int64_t& handle) {
    const WindowRecord* w = window_record(n);
    WindowBackend* b = live_backend();
    handle = 0;
    if (w == nullptr || !w->exists) return;
    if (is_child(*w)) {
        handle = w->handle;
    } else if (b != nullptr) {
        handle = b->native_handle(n);
    }
}

void traw_win_font() { ++window_layer().canvas.fonts_made; }
void traw_win_delfont() { window_layer().canvas.font_key = FontKey{}; }

void traw_win_clear(int n) {
    WindowRecord* w = window_record(n);
    if (w == nullptr) return;
    clear_surface(n);
    if (w->state % kClosePending == 2) w->state -= 2;
}

void traw_win_forcecolour(int mode, int colour) { window_layer().canvas.force_colour(mode == 2, colour); }

void traw_win_cursor(int n, int shape) {
    WindowRecord* w = window_record(n);
    if (w == nullptr) return;
    if (shape >= 0 && shape <= 16) {
        if (shape != w->cursor) show_cursor(n, shape);
        w->cursor = shape;
    } else if (shape == -1) {
        if (w->cursor > 0) {
            show_cursor(n, 0);
            w->cursor = 0;
        } else if (w->cursor == 0) {
            w->cursor = -1;
        }
    }
}

void traw_win_echoshape(std::span<const float> x, std::span<const float> y, int count) {
    WindowLayerState& s = window_layer();
    // Refused whole (the outline kept) when more than 200 points or more
    // than the arrays hold.
    if (count < 0 || count > 200 || count > static_cast<int>(x.size()) || count > static_cast<int>(y.size())) return;
    s.echo_x.assign(x.begin(), x.begin() + count);
    s.echo_y.clear();
    for (int i = 0; i < count; ++i) s.echo_y.push_back(-y[static_cast<std::size_t>(i)]);
}

void traw_win_beep() {
    if (WindowBackend* b = live_backend()) b->beep();
}

// ---------------------------------------------------------------------------
// Drawing in the current window
// ---------------------------------------------------------------------------

void traw_win_polyline(std::span<const int> x, std::span<const int> y, int count, std::span<const int, 3> pen) {
    after_drawing(window_layer().canvas.polyline(target(), x, y, count, pen));
}

void traw_win_polygon(std::span<const int> x, std::span<const int> y, int count, int colour, int edge) {
    after_drawing(window_layer().canvas.polygon(target(), x, y, count, colour, edge));
}

void traw_win_pixels(int x, int y, std::span<const int> values, int count) {
    after_drawing(window_layer().canvas.pixels(target(), x, y, values, count));
}

void traw_win_colours(int first, std::span<const int> rgb_words, int count) {
    ColourTable& table = window_layer().canvas.colours;
    const int n = std::min(count, static_cast<int>(rgb_words.size() / 3));
    for (int k = 0; k < n; ++k) {
        const auto at = [&](int i) {
            return static_cast<std::uint8_t>(rgb_words[static_cast<std::size_t>(3 * k + i)] & 0xff);
        };
        table.set(first + k, Rgb{at(0), at(1), at(2)});
    }
}

void traw_win_text(TextWords text, int count, std::span<const int, 7> block, int angle, int draw, int& width) {
    const TextBlock tb{block[0], block[1], block[2], block[3], block[4], block[5], block[6]};
    after_drawing(window_layer().canvas.text(target(), text, count, tb, angle, draw == 1, width));
}

}  // namespace brx::graphics
