// Helpers shared by the tests of the window layer and of the drivers on it:
// an event as the window system gives it, a layer window's surface read
// back pixel by pixel (RGB24 words, origin top left), and a printed page
// rendered by pdftoppm read back as grey values.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/window/window.h"

namespace brx::graphics::window_support {

// A binary PGM (pdftoppm -gray) read back: width, height and grey values.
struct Grey {
    int width = 0, height = 0;
    std::vector<unsigned char> v;
    [[nodiscard]] bool dark(int x, int y) const { return v[static_cast<std::size_t>(y * width + x)] < 128; }
};

inline Grey read_pgm(const std::string& path) {
    Grey g;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    in.get();
    g.v.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
    in.read(reinterpret_cast<char*>(g.v.data()), static_cast<std::streamsize>(g.v.size()));
    return g;
}

// An event of KIND for WINDOW as the backend queues it.
inline WindowEventRecord window_event(EventKind kind, int window, int value = 0, int x = 0, int y = 0) {
    WindowEventRecord e;
    e.kind = kind;
    e.window = window;
    e.value = value;
    e.x = x;
    e.y = y;
    return e;
}

// The surface of layer window N, flushed so that what was drawn is there.
// word() does not check its column and row: the caller keeps them inside.
class SurfaceReader {
public:
    explicit SurfaceReader(int n) : surface_(window_surface(n)) {
        if (surface_ == nullptr) return;
        cairo_surface_flush(surface_);
        data_ = cairo_image_surface_get_data(surface_);
        stride_ = cairo_image_surface_get_stride(surface_);
        width_ = cairo_image_surface_get_width(surface_);
        height_ = cairo_image_surface_get_height(surface_);
    }
    [[nodiscard]] bool valid() const { return data_ != nullptr; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // The RGB24 word (0x00RRGGBB, the top byte unused) of column X, row Y.
    [[nodiscard]] std::uint32_t word(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, data_ + static_cast<std::ptrdiff_t>(y) * stride_ + static_cast<std::ptrdiff_t>(x) * 4, 4);
        return v;
    }

private:
    cairo_surface_t* surface_ = nullptr;
    const unsigned char* data_ = nullptr;
    int stride_ = 0, width_ = 0, height_ = 0;
};

}  // namespace brx::graphics::window_support
