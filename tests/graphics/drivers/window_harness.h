// Helpers of the window and printer driver tests: instructions and controls
// handed to DRVWIN or DRVPRN word for word, events queued on the offscreen
// backend, and the pixels of a window's surface read back.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "tests/graphics/drivers/plot_harness.h"
#include "tests/graphics/window/window_support.h"

namespace brx::graphics::window_test {

using plot_test::Words;

// Hand one instruction to ENTRY.
inline void send_to(DriverEntry entry, const Words& w) {
    DriverInstruction& in = driver_instruction();
    in.status = 0;
    in.word_count = static_cast<int>(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) in.words[i] = w[i];
    entry(kOpExecute);
}

// The status word (control 3), read and cleared.
inline int status_of(DriverEntry entry) {
    DriverControl& c = driver_control();
    c = DriverControl{};
    c.command = control_word(kCtlStatus, 1);
    entry(kOpControl);
    return c.answer;
}

// The device description (control 4) of ENTRY: WORDS integers and REALS
// reals asked for; the instruction record holding the answer.
inline DriverInstruction& describe_device(DriverEntry entry, int words, int reals) {
    DriverControl& c = driver_control();
    c = DriverControl{};
    c.command = control_word(kCtlDescribe, 4);
    c.answer = words;
    c.arg(2) = reals;
    entry(kOpControl);
    return driver_instruction();
}

// The graphics package, the drivers and the window layer as at start, the
// file drivers registered; what registering them gave (0 when it went well).
[[nodiscard]] inline int fresh_window_graphics() {
    graphics_reset();
    drivers_reset();
    graphics_window_reset();
    return register_file_drivers();
}

// The window layer, the graphics package and the drivers emptied after a test.
inline void clear_window_graphics() {
    graphics_window_reset();
    graphics_reset();
    drivers_reset();
}

// A device-window instruction: class 2, sub-code, window, parameters.
inline Words dwi(int sub, int window, std::initializer_list<int> params = {}) {
    Words w{command_word(kClsDeviceWindow, sub, window)};
    w.insert(w.end(), params.begin(), params.end());
    return w;
}

// Selector of tool number T (group x 256 + item).
constexpr int selector(int t) { return (t / 100) * 256 + t % 100; }

// Data fetch (8) or send (9) of tool T with the integers and reals given;
// N integers are fetched.
struct Transfer {
    std::vector<int> ints;
    std::vector<float> reals;
    int window = 0;
};
inline Transfer transfer(DriverEntry entry, int code, int tool, std::vector<int> ints, std::vector<float> reals,
                         int n_fetch = 0, int r_fetch = 0) {
    DriverInstruction& in = driver_instruction();
    DriverControl& c = driver_control();
    c = DriverControl{};
    in.words = {};
    const int n = code == kCtlFetch ? n_fetch : static_cast<int>(ints.size());
    const int r = code == kCtlFetch ? r_fetch : static_cast<int>(reals.size());
    for (std::size_t i = 0; i < ints.size(); ++i) in.word(static_cast<int>(i) + 1) = ints[i];
    for (std::size_t i = 0; i < reals.size(); ++i) in.set_transfer_real(static_cast<int>(i) + 1, reals[i]);
    c.command = control_word(code, 5);
    c.answer = selector(tool);
    c.arg(1) = n;
    c.arg(2) = 1;
    c.arg(3) = r;
    c.arg(4) = kTransferRealBase + 1;
    entry(kOpControl);
    Transfer t;
    for (int i = 1; i <= n; ++i) t.ints.push_back(in.word(i));
    for (int i = 1; i <= r; ++i) t.reals.push_back(in.transfer_real(i));
    t.window = in.word(n + 1);
    return t;
}

// The event wait (control 6) on tool T; the index of the tool that reported.
inline int wait_on(DriverEntry entry, int tool) {
    DriverInstruction& in = driver_instruction();
    DriverControl& c = driver_control();
    c = DriverControl{};
    in.word(1) = selector(tool);
    c.command = control_word(kCtlEventWait, 5);
    c.answer = 1;
    c.arg(1) = 1;
    c.set_real_arg(4, -1.0F);
    entry(kOpControl);
    return c.arg(2);
}

inline void push(EventKind kind, int window, int value = 0, int x = 0, int y = 0) {
    offscreen_push(window_support::window_event(kind, window, value, x, y));
}

// The pixels of layer window N's surface: brightness 0..255 (the mean of
// red, green and blue) of column X, row Y (origin top left).
class Pixels {
public:
    explicit Pixels(int n) : surface_(n) {}
    [[nodiscard]] bool valid() const { return surface_.valid(); }
    [[nodiscard]] int width() const { return surface_.width(); }
    [[nodiscard]] int height() const { return surface_.height(); }
    [[nodiscard]] int at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return -1;
        const std::uint32_t v = surface_.word(x, y);
        return static_cast<int>(((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3;
    }
    // Brightness above the background (the pixel at the top-left corner).
    [[nodiscard]] int lit(int x, int y) const {
        const int v = at(x, y);
        return v < 0 ? 0 : std::abs(v - at(0, 0));
    }

private:
    window_support::SurfaceReader surface_;
};

}  // namespace brx::graphics::window_test
