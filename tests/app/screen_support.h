// What a user's tools see of the program on an X display: a window's
// screenshot (ImageMagick's import) as pixels, pictures compared pixel for
// pixel, the windows a process has on the screen (by _NET_WM_PID, as
// xdotool and xprop read it), and where the menu panel's rows are in a
// screenshot of the main window.
//
// What holds: every tool runs with a time limit (x_session.h); a picture
// that cannot be read is empty and compares as different from any other.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace brx::test {

// A picture's pixels (RGB, the unused byte dropped), row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] bool empty() const { return pixels.empty(); }
    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

inline Picture read_png(const std::filesystem::path& path) {
    Picture p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        const cairo_format_t format = cairo_image_surface_get_format(s);
        if (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32) {
            p.width = cairo_image_surface_get_width(s);
            p.height = cairo_image_surface_get_height(s);
            const int stride = cairo_image_surface_get_stride(s);
            const unsigned char* data = cairo_image_surface_get_data(s);
            for (int y = 0; y < p.height; ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                for (int x = 0; x < p.width; ++x) p.pixels.push_back(row[x] & 0xffffffu);
            }
        }
    }
    cairo_surface_destroy(s);
    return p;
}

// Pixels that differ between A and B; -1 when either is empty or their
// sizes differ.
inline long differing_pixels(const Picture& a, const Picture& b) {
    if (a.empty() || b.empty() || a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return n;
}

// X window ID of DISPLAY as the screen shows it, written to PATH and read
// back (empty when import failed).
inline Picture screenshot(const std::string& display, long id, const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!tool_output({"import", "-window", std::to_string(id), path.string()}, display)) return Picture{};
    return read_png(path);
}

// The X ids in the output of xdotool search (one a line).
inline std::vector<long> window_ids(const std::optional<std::string>& out) {
    std::vector<long> ids;
    if (!out) return ids;
    std::istringstream in(*out);
    for (std::string line; std::getline(in, line);)
        if (const long id = std::strtol(line.c_str(), nullptr, 10); id != 0) ids.push_back(id);
    return ids;
}

// The title (WM_NAME) of window ID, "" when it has none.
inline std::string window_title(const std::string& display, long id) {
    const auto out = tool_output({"xdotool", "getwindowname", std::to_string(id)}, display);
    std::string t = out ? *out : std::string();
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

// The windows of process PID that are on the screen (mapped), as xdotool
// finds them by their _NET_WM_PID.
inline std::vector<long> visible_windows_of(const std::string& display, int pid) {
    return window_ids(tool_output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, display));
}

// The windows the window manager manages (_NET_CLIENT_LIST of the root
// window) whose _NET_WM_PID is PID.
inline std::vector<long> managed_windows_of(const std::string& display, int pid) {
    std::vector<long> ids;
    const auto list = tool_output({"xprop", "-root", "_NET_CLIENT_LIST"}, display);
    if (!list) return ids;
    const std::size_t hash = list->find('#');
    std::string rest = hash == std::string::npos ? std::string() : list->substr(hash + 1);
    for (char& c : rest)
        if (c == ',') c = ' ';
    std::istringstream in(rest);
    for (std::string word; in >> word;) {
        const long id = std::strtol(word.c_str(), nullptr, 0);
        const auto owner = tool_output({"xprop", "-id", std::to_string(id), "_NET_WM_PID"}, display);
        const std::size_t eq = owner ? owner->find("= ") : std::string::npos;
        if (eq != std::string::npos && std::atoi(owner->c_str() + eq + 2) == pid) ids.push_back(id);
    }
    return ids;
}

// Where the menu panel's rows are in a picture of the main window: the
// panel is the rightmost one, from below the prompt line to the bottom, and
// holds rows of equal height (whole pixels) from its top: 35, or fewer in
// a small window. The top is its frame's light line (the light grey edge of
// the panels), found down the panel's right margin; the row height is the
// distance between the light top edges of the first two buttons, found
// down a column inside the buttons.
struct MenuRows {
    int top = -1;
    int row_height = 0;  // whole pixels, as the panel draws its rows
    int x = 0;           // a column inside the panel's buttons

    [[nodiscard]] bool found() const { return top >= 0 && row_height > 0; }
    // The middle of row K (from 1).
    [[nodiscard]] int y(int k) const { return top + (k - 1) * row_height + row_height / 2; }
};

inline MenuRows menu_rows(const Picture& p) {
    MenuRows m;
    if (p.empty() || p.width < 40) return m;
    const auto light = [&](int x, int y) {
        const std::uint32_t c = p.at(x, y);
        const std::uint32_t r = c >> 16 & 0xffu, g = c >> 8 & 0xffu, b = c & 0xffu;
        return r == g && g == b && r >= 0xe6u;
    };
    const int margin = p.width - 3;
    for (int y = 2; y < p.height && m.top < 0; ++y)
        if (light(margin, y)) m.top = y;
    if (m.top < 0) return m;
    m.x = p.width - 20;
    std::vector<int> tops;
    for (int y = m.top + 1; y < p.height && tops.size() < 2; ++y)
        if (light(m.x, y) && !light(m.x, y - 1)) tops.push_back(y);
    if (tops.size() == 2) m.row_height = tops[1] - tops[0];
    return m;
}

}  // namespace brx::test
