// The dialogue's display on the package's window device (type 72): the
// device opened with the window geometry and title as its options, the
// panels as device windows 2 to 7 of it, each panel a picture of the panel
// buffer, and the events taken with INWAIT on the dialogue's tool list.
//
// What holds: a window device that cannot be had (no driver registered, or
// its opening fails) answers 23 with the reason, and the package is brought
// back to its start (TRAW) so that nothing of the failed opening remains.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "graphics/dialogue/internal/state.h"
#include "graphics/driver.h"
#include "graphics/graphics.h"
#include "graphics/window.h"

namespace brx::graphics::dialogue {
namespace {

constexpr int kWindowDevice = 72;
constexpr int kWindowTool = 211;

class WindowDisplay final : public Display {
public:
    int open(const WindowGeometry& g, std::string_view title, std::string& reason) override {
        if (!driver_registered(kWindowDevice)) {
            reason = "no window driver";
            return kStatusDisplayFailed;
        }
        // No window system (no display, no module): said here, before the
        // package would report the failed opening as an error.
        if (window_backend() == nullptr) {
            std::array<int, 5> out{};
            int status = -1;
            traw_win_open(0, 0, out, status);
            if (status != 0) {
                reason = window_open_failure();
                return kStatusDisplayFailed;
            }
        }
        const std::array<int, 10> options = {0, 0, g.x0, g.x1, g.y0, g.y1, 0, 0, 0, 15};
        NITOPT(options, 10);
        const std::string name(title.substr(0, std::min<std::size_t>(title.size(), 10)));
        const std::array<std::string_view, 2> texts = {title, name};
        DEVOPT({}, 0, {}, 0, texts, 2);
        NITDEV(kWindowDevice);
        if (graphics_failure() != 0) {
            reason = window_open_failure().empty() ? "the window device could not be opened" : window_open_failure();
            TRAW();
            return kStatusDisplayFailed;
        }
        ALOBUF(40000, 40000, 10, panel_buffer_);
        for (int n = 2; n <= 7; ++n) NITDWI(n, 2, n == 6 || n == 7 ? 4 : 1);
        open_ = true;
        return 0;
    }

    void close() override {
        if (open_) RLSDEV(kWindowDevice);
        open_ = false;
    }

    void size(int& width, int& height, double& metres_per_pixel) override {
        // The graphics window's client area as the window system has it
        // (after a resize too), and the screen's pixel size.
        WindowBackend* b = window_backend();
        width = 1024;
        height = 768;
        metres_per_pixel = 0.00026;
        if (b == nullptr) return;
        b->client_size(1, width, height);
        const ScreenInfo screen = b->screen();
        if (screen.width > 0 && screen.width_mm > 0)
            metres_per_pixel = screen.width_mm / 1000.0 / screen.width;
    }

    void place(int window, int, const Rect& r) override {
        rects_.at(static_cast<std::size_t>(window)) = r;
        RSZDWI(window, r.width(), r.height(), 1);  // pixels
        MOVDWI(window, r.left, r.top, 1, 4);  // pixels, from the top left
        INPDWI(window, 1);
        VISDWI(window, 1);
        SELDWI(1);
    }

    void show(const PanelPicture& p) override {
        const Rect& r = rects_.at(static_cast<std::size_t>(p.window));
        SELDWI(p.window);
        if (p.clear) {
            // Clearing the device window takes its pictures with it.
            CLRDWI(p.window);
            std::erase_if(shown_, [&](const auto& e) { return e.second == p.window; });
        }
        SELBUF(panel_buffer_);
        if (shown_.contains(p.picture)) DELPIC(p.picture);
        shown_[p.picture] = p.window;
        RETAIN(1);
        BGNPIC(p.picture);
        WINDW(0.0f, static_cast<float>(r.width()), 0.0f, static_cast<float>(r.height()));
        CLICTL(0);
        const float h = static_cast<float>(r.height());
        for (const Frame& f : p.frames) frame(f, h);
        for (const Line& l : p.lines) {
            COTIND(l.colour);
            LINE(static_cast<float>(l.x0), h - static_cast<float>(l.y0), 0);
            LINE(static_cast<float>(l.x1), h - static_cast<float>(l.y1), 1);
        }
        SOFCHA(1);
        CSIZEL(0.7f, 0.7f);
        const float th = static_cast<float>(p.text_height);
        CSIZES(th, th / 0.7f);
        for (const Text& t : p.texts) {
            COTIND(t.colour);
            CSHEA(t.slanted ? 0.5f : 0.0f);
            LINE(static_cast<float>(t.x), h - static_cast<float>(t.y), 0);
            CHARC(t.text + "@.");
        }
        CSHEA(0.0f);
        ENDPIC();
        VISPIC(p.picture, 1);
        PRIPIC(p.picture, 10);
        SELDWI(3);
    }

    void cursor(int window, int shape) override {
        const std::array<int, 2> v = {window, shape};
        ECHTOL(901, v, 2, {}, 0);
    }
    void pointer_moves(bool on) override {
        const std::array<int, 2> v = {31, on ? 1 : 0};
        ECHTOL(kWindowTool, v, 2, {}, 0);
    }
    void window_events(bool on) override {
        const std::array<int, 1> v = {on ? 1 : 0};
        ECHTOL(911, v, 1, {}, 0);
    }
    DisplayEvent wait() override {
        const std::array<int, 3> tools = {kWindowTool, -1, -1};
        std::array<int, 70> ints{};
        std::array<float, 4> reals{};
        DisplayEvent e;
        if (graphics_failure() != 0) {
            e.kind = kEvLost;
            return e;
        }
        const int k = INWAIT(-1.0f, tools, ints, 70, reals, 4);
        if (k <= 0) return e;
        e.value = ints[0];
        e.kind = ints[1];
        e.modifiers = ints[2];
        e.extra = ints[3];
        e.window = READWI();
        // The driver answers in units of the window (from the bottom left,
        // the smaller side 1.0); the panels want pixels from the top left.
        const Rect r = e.window >= 1 && e.window < static_cast<int>(rects_.size())
                           ? rects_.at(static_cast<std::size_t>(e.window))
                           : Rect{};
        const float side = static_cast<float>(std::max(1, std::min(r.width(), r.height())));
        const bool placed = r.width() > 0 && r.height() > 0;
        e.x = static_cast<int>(std::lround(placed ? reals[0] * side : reals[0]));
        e.y = static_cast<int>(std::lround(placed ? static_cast<float>(r.height()) - reals[1] * side : reals[1]));
        return e;
    }
    void redraw(int window) override { RDRDWI(window); }

private:
    void frame(const Frame& f, float h) {
        const float l = static_cast<float>(f.r.left), rt = static_cast<float>(f.r.right);
        const float t = h - static_cast<float>(f.r.top), b = h - static_cast<float>(f.r.bottom);
        if (f.kind >= 3) {
            COTIND(kColourPanelFace);
            const std::array<float, 4> x = {l, rt, rt, l}, y = {t, t, b, b};
            POLY(x, y, 4, 1);
        }
        if (f.kind == 5) return;
        const bool raised = f.kind == 1 || f.kind == 3;
        COTIND(raised ? kColourLightEdge : kColourDarkEdge);
        LINE(l, b, 0);
        LINE(l, t, 1);
        LINE(rt, t, 1);
        COTIND(raised ? kColourDarkEdge : kColourLightEdge);
        LINE(rt, b, 1);
        LINE(l, b, 1);
    }

    std::map<int, int> shown_;  // pictures in the panel buffer and their window
    bool open_ = false;
    int panel_buffer_ = 0;
    std::array<Rect, 10> rects_{};
};

}  // namespace

std::unique_ptr<Display> make_window_display() { return std::make_unique<WindowDisplay>(); }

}  // namespace brx::graphics::dialogue
