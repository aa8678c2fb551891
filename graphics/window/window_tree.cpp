// The window tree of the layer: child windows as areas of their parent, the
// composition of each top-level window's image from its own surface and its
// visible descendants, the routing of pointer events to the window under
// the pointer, and the cursor each window shows.
//
// What holds (graphics/window/internal/window_layer.h says more):
//  - the image a top-level window shows is composed here only: the backend
//    shows `shown`, write_window_png writes compose_window's result, and
//    both come from the same routine;
//  - every walk up or down the tree stops after kMaxWindows steps, so a
//    table that was changed behind the layer's back cannot make it loop.
#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/window/internal/window_layer.h"
#include "graphics/window/window.h"

namespace brx::graphics {
namespace {

// Handles of child windows: far above any X window id (29 bits) and the
// offscreen backend's handles, one per window number.
constexpr std::int64_t kChildHandleBase = std::int64_t{1} << 40;

WindowBackend* live_backend() {
    WindowLayerState& s = window_layer();
    return s.backend != nullptr && !s.display_lost ? s.backend.get() : nullptr;
}

DeviceRect intersect(const DeviceRect& a, const DeviceRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return x1 > x0 && y1 > y0 ? DeviceRect{x0, y0, x1 - x0, y1 - y0} : DeviceRect{};
}

// The visible children of N, lowest first.
std::vector<int> visible_children(int n) {
    std::vector<int> out;
    for (int k = 1; k <= kMaxWindows; ++k) {
        const WindowRecord* c = window_record(k);
        if (k != n && c != nullptr && c->parent == n && c->visible && c->exists) out.push_back(k);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](int a, int b) { return window_record(a)->order < window_record(b)->order; });
    return out;
}

// N and its ancestors up to the top-level window are all visible.
bool seen(int n) {
    for (int steps = 0; steps <= kMaxWindows; ++steps) {
        const WindowRecord* w = window_record(n);
        if (w == nullptr || !w->visible) return false;
        if (!is_child(*w)) return true;
        n = w->parent;
    }
    return false;
}

// The innermost visible window under (X, Y), client pixels of N, with the
// point moved into its client pixels.
int window_at(int n, int& x, int& y, int depth = 0) {
    if (depth > kMaxWindows) return n;
    const std::vector<int> children = visible_children(n);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const WindowRecord* c = window_record(*it);
        if (x >= c->x && y >= c->y && x < c->x + c->client_w && y < c->y + c->client_h) {
            x -= c->x;
            y -= c->y;
            return window_at(*it, x, y, depth + 1);
        }
    }
    return n;
}

// The backend cursor of top-level window TOP: the shape of the window under
// the pointer.
void update_cursor(int top) {
    WindowBackend* b = live_backend();
    const WindowRecord* t = window_record(top);
    if (b == nullptr || t == nullptr || !t->exists) return;
    int shape = t->cursor_shown;
    int ox = 0, oy = 0;
    const int under = window_layer().pointer_window;
    if (const WindowRecord* u = window_record(under); u != nullptr && top_level_of(under, ox, oy) == top)
        shape = u->cursor_shown;
    b->set_cursor(top, shape);
}

}  // namespace

bool is_child(const WindowRecord& w) { return w.parent != 0; }

int top_level_of(int n, int& ox, int& oy) {
    ox = oy = 0;
    for (int steps = 0; steps <= kMaxWindows; ++steps) {
        const WindowRecord* w = window_record(n);
        if (w == nullptr) return 0;
        if (!is_child(*w)) return n;
        ox += w->x;
        oy += w->y;
        n = w->parent;
    }
    return 0;
}

int window_of_handle(std::int64_t handle) {
    if (handle == 0) return 0;
    WindowBackend* b = live_backend();
    for (int k = 1; k <= kMaxWindows; ++k) {
        const WindowRecord* w = window_record(k);
        if (w == nullptr || !w->exists) continue;
        if (is_child(*w) ? w->handle == handle : b != nullptr && b->native_handle(k) == handle) return k;
    }
    return 0;
}

std::int64_t child_handle(int n) { return kChildHandleBase + n; }

void children_gone(int n) {
    for (int k = 1; k <= kMaxWindows; ++k) {
        WindowRecord* c = window_record(k);
        if (c != nullptr && k != n && c->parent == n && c->exists) {
            c->exists = false;
            children_gone(k);
        }
    }
}

void DirtyArea::add(DeviceRect r) {
    if (r.empty()) return;
    const auto touch = [](const DeviceRect& a, const DeviceRect& b) {
        return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
    };
    // Every rectangle it touches joins it, and so on until none is left.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = rects.begin(); it != rects.end(); ++it) {
            if (!touch(*it, r)) continue;
            r.add(*it);
            rects.erase(it);
            merged = true;
            break;
        }
    }
    rects.push_back(r);
    if (rects.size() <= kMost) return;
    DeviceRect all;
    for (const DeviceRect& d : rects) all.add(d);
    rects.assign(1, all);
}

void present_window(int n, const DeviceRect& r) {
    if (r.empty() || !seen(n)) return;
    int ox = 0, oy = 0;
    const int top = top_level_of(n, ox, oy);
    WindowRecord* t = window_record(top);
    if (t == nullptr || !t->exists) return;
    // Clipped by N's client area and by each ancestor's on the way up.
    DeviceRect area = intersect(r, DeviceRect{0, 0, window_record(n)->client_w, window_record(n)->client_h});
    area.x += ox;
    area.y += oy;
    int m = n;
    for (int steps = 0; steps <= kMaxWindows && m != top; ++steps) {
        const WindowRecord* w = window_record(m);
        int px = 0, py = 0;
        (void)top_level_of(w->parent, px, py);
        const WindowRecord* p = window_record(w->parent);
        area = intersect(area, DeviceRect{px, py, p->client_w, p->client_h});
        m = w->parent;
    }
    area = intersect(area, DeviceRect{0, 0, t->client_w, t->client_h});
    if (!area.empty()) t->dirty.add(area);
}

void child_area_changed(int n, const DeviceRect& before) {
    const WindowRecord* w = window_record(n);
    if (w == nullptr || !is_child(*w)) return;
    present_window(w->parent, before);
    present_window(w->parent, DeviceRect{w->x, w->y, w->client_w, w->client_h});
}

void compose_window(cairo_t* cr, int n, int ox, int oy, const DeviceRect& clip) {
    struct Step {
        static void run(cairo_t* cr, int n, int ox, int oy, const DeviceRect& clip, int depth) {
            WindowRecord* w = window_record(n);
            if (w == nullptr || depth > kMaxWindows) return;
            const DeviceRect area = intersect(clip, DeviceRect{ox, oy, w->client_w, w->client_h});
            if (area.empty()) return;
            cairo_save(cr);
            cairo_rectangle(cr, area.x, area.y, area.w, area.h);
            cairo_clip(cr);
            if (window_context(n) != nullptr) {
                // Beyond a surface smaller than the client area: the background.
                window_layer().canvas.fill(cr, w->background, area);
                cairo_set_source_surface(cr, w->surface.get(), ox, oy);
                cairo_rectangle(cr, ox, oy, w->surface_w, w->surface_h);
                cairo_fill(cr);
            }
            cairo_restore(cr);
            for (const int c : visible_children(n)) {
                const WindowRecord* child = window_record(c);
                run(cr, c, ox + child->x, oy + child->y, area, depth + 1);
            }
        }
    };
    Step::run(cr, n, ox, oy, clip, 0);
}

void present_pending() {
    WindowBackend* b = live_backend();
    for (int n = 1; n <= kMaxWindows; ++n) {
        WindowRecord* w = window_record(n);
        if (w == nullptr || is_child(*w) || w->dirty.empty() || !w->visible) continue;
        const int width = std::max(1, w->client_w), height = std::max(1, w->client_h);
        if (!w->shown || w->shown_w != width || w->shown_h != height) {
            SurfacePtr shown(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
            if (cairo_surface_status(shown.get()) != CAIRO_STATUS_SUCCESS) continue;
            if (b != nullptr && w->exists) b->set_surface(n, shown.get());
            w->shown = std::move(shown);  // the old one goes after the backend let go of it
            w->shown_w = width;
            w->shown_h = height;
            w->dirty.rects.assign(1, DeviceRect{0, 0, width, height});
        }
        std::vector<DeviceRect> areas;
        for (const DeviceRect& r : w->dirty.rects) {
            const DeviceRect area = intersect(r, DeviceRect{0, 0, width, height});
            if (!area.empty()) areas.push_back(area);
        }
        w->dirty.clear();
        if (areas.empty()) continue;
        ContextPtr cr(cairo_create(w->shown.get()));
        for (const DeviceRect& area : areas) compose_window(cr.get(), n, 0, 0, area);
        cr.reset();
        cairo_surface_flush(w->shown.get());
        if (b == nullptr || !w->exists) continue;
        for (const DeviceRect& area : areas) b->present(n, area.x, area.y, area.w, area.h);
    }
}

void route_pointer(WindowEventRecord& e) {
    WindowLayerState& s = window_layer();
    const WindowRecord* w = window_record(e.window);
    if (w == nullptr || is_child(*w)) return;  // a child's own event (a script's) stays as it is
    int x = e.x, y = e.y;
    int target = 0;
    int ox = 0, oy = 0;
    if (s.captured != 0 && top_level_of(s.captured, ox, oy) == e.window) {
        target = s.captured;
        x -= ox;
        y -= oy;
    } else {
        target = window_at(e.window, x, y);
    }
    e.window = target;
    e.x = x;
    e.y = y;
    if (s.pointer_window != target) {
        s.pointer_window = target;
        update_cursor(top_level_of(target, ox, oy));
    }
}

void show_cursor(int n, int shape) {
    WindowRecord* w = window_record(n);
    if (w == nullptr || shape < 0 || shape > 16) return;
    w->cursor_shown = shape;
    int ox = 0, oy = 0;
    update_cursor(top_level_of(n, ox, oy));
}

void hold_pointer(int n, bool on) {
    WindowLayerState& s = window_layer();
    int ox = 0, oy = 0;
    const int top = top_level_of(n, ox, oy);
    s.captured = on ? n : 0;
    if (WindowBackend* b = live_backend(); b != nullptr && top != 0) b->capture_pointer(top, on);
}

void expose_tree(int n, const DeviceRect& r) {
    struct Step {
        static void run(int n, const DeviceRect& r, int depth) {
            WindowRecord* w = window_record(n);
            if (w == nullptr || depth > kMaxWindows) return;
            const DeviceRect area = intersect(r, DeviceRect{0, 0, w->client_w, w->client_h});
            if (area.empty()) return;
            if (!w->backing) {
                if (cairo_t* cr = window_context(n)) window_layer().canvas.fill(cr, w->background, area);
                if (w->state % kClosePending == 0) w->state += 2;
            }
            present_window(n, area);
            for (const int c : visible_children(n)) {
                const WindowRecord* child = window_record(c);
                run(c, DeviceRect{area.x - child->x, area.y - child->y, area.w, area.h}, depth + 1);
            }
        }
    };
    Step::run(n, r, 0);
}

bool write_window_png(int window, std::string_view path) {
    const WindowRecord* w = window_record(window);
    if (w == nullptr || path.empty() || window_context(window) == nullptr) return false;
    // What the window shows: its client area with its visible child
    // windows over it, as the backend is given it.
    const int width = std::max(1, w->client_w), height = std::max(1, w->client_h);
    SurfacePtr shown(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    ContextPtr cr(cairo_create(shown.get()));
    compose_window(cr.get(), window, 0, 0, DeviceRect{0, 0, width, height});
    cr.reset();
    return save_png(shown.get(), std::string(path));
}

}  // namespace brx::graphics
