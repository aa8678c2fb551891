// The dialogue's display on the package's window device (type 72): the
// device opened with the window geometry and title as its options, the
// panels as device windows 2 to 7 of it, each panel drawn as a picture
// straight to its device window (the window's backing store keeps it for
// repainting), the events taken with INWAIT on the dialogue's tool list,
// the application's items under the pointer found with the pick service,
// and the memory store (type 0) opened beside it.
//
// What holds: a window device that cannot be had (no driver registered, or
// its opening fails) answers 23 with the reason, and the package is brought
// back to its start (TRAW) so that nothing of the failed opening remains;
// every colour is drawn by the device index the colour index table gives
// the dialogue's colour number, so the panels show the dialogue's named
// colours.
#include <array>
#include <cmath>

#include "graphics/dialogue/internal/state.h"
#include "graphics/driver.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"

namespace brx::graphics::dialogue {
namespace {

constexpr int kWindowDevice = 72;
constexpr int kMemoryStore = 0;
constexpr int kWindowTool = 211;
// More hits than any picture holds items: a pick service that never ends
// its hits is not followed for ever.
constexpr int kMaxHits = 10000;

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
        open_ = true;
        return 0;
    }

    [[nodiscard]] bool defines_colours() const override { return open_; }

    void create_panels() override {
        if (!open_) return;
        // Device windows 2 to 7, hidden until laid out, in their colours.
        for (int n = 2; n <= 7; ++n) {
            const int background = colour_device_index(n == 3 ? kColourPicture : kColourPanelFace);
            const std::array<int, 10> w = {1, background, 10, 23, 6, 36, 10, 0, 0, 0};
            NITOPT(w, 10);
            NITDWI(n, 2, n == 6 || n == 7 ? 4 : 1);
        }
    }

    bool open_memory_store() override {
        if (!open_ || !driver_registered(kMemoryStore)) return false;
        NITDEV(kMemoryStore);
        const bool opened = graphics_failure() == 0;
        SELDEV(kWindowDevice);
        memory_store_ = opened;
        return opened;
    }

    dialogue::PictureExtent picture_extent() override {
        dialogue::PictureExtent e;
        if (!open_) return e;
        SELDWI(3);
        std::array<int, 18> ints{};
        std::array<float, 7> reals{};
        DATDEV(ints, 18, reals, 7);
        e.x = reals[0];
        e.y = reals[1];
        e.unit_size = reals[3];
        e.resolution_x = reals[4];
        e.resolution_y = reals[6];
        return e;
    }

    std::vector<std::pair<int, int>> hits(int x, int y) override {
        std::vector<std::pair<int, int>> found;
        if (!open_ || graphics_failure() != 0) return found;
        // An aperture of 3 mm on the picture area, at the pointer of the
        // last wait (which is where (x, y) was taken).
        static_cast<void>(x);
        static_cast<void>(y);
        const dialogue::PictureExtent e = picture_extent();
        const float aperture = e.unit_size > 0.0f ? 0.003f / e.unit_size : 0.01f;
        const std::array<int, 2> set = {5, 1};
        const std::array<float, 2> size = {aperture, aperture};
        ECHTOL(3, set, 2, size, 2);
        std::array<int, 8> names{};
        int count = 0;
        SMPHIT(3, 8, names, count);
        for (int hit = 0; count >= 2 && hit < kMaxHits; ++hit) {
            found.emplace_back(names[0], names[1]);
            names.fill(0);
            NXTHIT(8, names, count);
        }
        return found;
    }

    void back_draw() override {
        if (open_) BACDRW();
    }

    void close() override {
        if (open_ && memory_store_) RLSDEV(kMemoryStore);
        if (open_) RLSDEV(kWindowDevice);
        open_ = false;
        memory_store_ = false;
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

    void clear() override {
        // Every device window of the display that was drawn in, and the
        // pictures kept for it.
        if (open_) CLRDEV(kWindowDevice, 0);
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
        if (p.clear) CLRDWI(p.window);
        // The whole device window: its own extent (the shorter side is 1.0)
        // as the viewport, its pixels as the window.
        std::array<int, 1> ints{};
        std::array<float, 2> extent{1.0f, 1.0f};
        DATDEV(ints, 0, extent, 2);
        VPORT(0.0f, extent[0], 0.0f, extent[1]);
        WINDW(0.0f, static_cast<float>(r.width()), 0.0f, static_cast<float>(r.height()));
        BGNPIC(p.picture);
        CLICTL(0);
        const float h = static_cast<float>(r.height());
        for (const Frame& f : p.frames) frame(f, h);
        for (const Line& l : p.lines) {
            COTIND(colour_device_index(l.colour));
            LINE(static_cast<float>(l.x0), h - static_cast<float>(l.y0), 0);
            LINE(static_cast<float>(l.x1), h - static_cast<float>(l.y1), 1);
        }
        SOFCHA(1);
        CSIZEL(0.7f, 0.7f);
        int size = 0;
        for (const Text& t : p.texts) {
            if (const int wanted = t.height > 0 ? t.height : p.text_height; wanted != size) {
                size = wanted;
                const float th = static_cast<float>(wanted);
                CSIZES(th, th / 0.7f);
            }
            COTIND(colour_device_index(t.colour));
            CSHEA(t.slanted ? 0.5f : 0.0f);
            LINE(static_cast<float>(t.x), h - static_cast<float>(t.y), 0);
            CHARC(t.text + "@.");
        }
        CSHEA(0.0f);
        ENDPIC();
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
        e.ux = reals[0];
        e.uy = reals[1];
        to_pixels(e, reals[0], reals[1]);
        return e;
    }
    std::string waiting_characters() override {
        return graphics_failure() != 0 ? std::string() : traw_win_waiting_text();
    }
    void redraw(int window) override { RDRDWI(window); }

private:
    // A position in device-window units (the shorter side 1.0, y upward)
    // as pixels from the window's top left; a position in window 1 goes to
    // the panel under it.
    void to_pixels(DisplayEvent& e, float ux, float uy) {
        auto pixels = [&](const Rect& r, int& x, int& y) {
            const float side = static_cast<float>(std::max(1, std::min(r.width(), r.height())));
            x = static_cast<int>(std::lround(ux * side));
            y = r.height() - static_cast<int>(std::lround(uy * side));
        };
        if (e.window >= 2 && e.window <= 7) {
            pixels(rects_.at(static_cast<std::size_t>(e.window)), e.x, e.y);
            return;
        }
        int x = 0, y = 0;
        pixels(Rect{0, 0, rects_[5].right, rects_[3].bottom}, x, y);
        e.x = x;
        e.y = y;
        // The innermost panel under the point (6 and 7 lie inside 4).
        for (const int n : {6, 7, 2, 3, 5, 4}) {
            Rect r = rects_.at(static_cast<std::size_t>(n));
            if (n == 6 || n == 7) r = Rect{r.left + rects_[4].left, r.top + rects_[4].top, r.right + rects_[4].left,
                                           r.bottom + rects_[4].top};
            if (r.contains(x, y)) {
                e.window = n;
                e.x = x - r.left;
                e.y = y - r.top;
                return;
            }
        }
    }

    void frame(const Frame& f, float h) {
        const float l = static_cast<float>(f.r.left), rt = static_cast<float>(f.r.right);
        const float t = h - static_cast<float>(f.r.top), b = h - static_cast<float>(f.r.bottom);
        if (f.kind >= 3) {
            COTIND(colour_device_index(kColourPanelFace));
            const std::array<float, 4> x = {l, rt, rt, l}, y = {t, t, b, b};
            POLY(x, y, 4, 1);
        }
        if (f.kind == 5) return;
        const bool raised = f.kind == 1 || f.kind == 3;
        COTIND(colour_device_index(raised ? kColourLightEdge : kColourDarkEdge));
        LINE(l, b, 0);
        LINE(l, t, 1);
        LINE(rt, t, 1);
        COTIND(colour_device_index(raised ? kColourDarkEdge : kColourLightEdge));
        LINE(rt, b, 1);
        LINE(l, b, 1);
    }

    bool open_ = false;
    bool memory_store_ = false;
    int panel_buffer_ = 0;
    std::array<Rect, 10> rects_{};
};

}  // namespace

std::unique_ptr<Display> make_window_display() { return std::make_unique<WindowDisplay>(); }

}  // namespace brx::graphics::dialogue
