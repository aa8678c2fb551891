// The graphics window layer's redraw path: 100,000 line segments and 10,000
// texts drawn through traw_win_polyline and traw_win_text into one
// offscreen window of 1024 x 768 (cairo on the window's surface, no
// display). Segments go as the window driver sends them: polylines of up
// to 200 points, and as separate two-point lines. Reports the time of one
// whole picture in milliseconds.
//
// Through the window driver (type 72) and the kernel, as the programs use
// it:
//   BM_DriverRedrawFromPictureBuffer  the same picture (100,000 segments,
//       10,000 texts) kept in the picture buffer and redrawn into the
//       window by REDRAW (the buffer replayed through DRVWIN). Target:
//       under 100 ms. The window keeps its pictures with the pick service,
//       and only while retention is on (RETAIN 1): a picture drawn with
//       retention off is shown but not kept.
//   BM_DriverRedrawUnderXvfb          the same redraw into a GTK window on a
//       private Xvfb (the module brendax-gtk.so beside the program), the
//       window shown by the pump that follows. Target: under 100 ms.
//       Without Xvfb or the module the run says so and skips.
//   BM_DriverDrawPicture              the same picture drawn by the program
//       through the kernel and DRVWIN (what a redraw replays, and more).
//   BM_DriverOpenAndFirstPicture      the package fresh, the window driver
//       opened (layer, backend, window and surface made) and a first small
//       picture drawn. Target: under 150 ms.
// That a line or batch run never loads GTK is a test
// (tests/app/no_window_test.cpp); the start-up and EXIT of a session is
// BM_StartupExitOnly of bench_program.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/gtk_display.h"
#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"
#include "graphics/window/window.h"
#include "tests/support/x_session.h"

namespace {

using namespace brx::graphics;

constexpr int kSegments = 100000;
constexpr int kTexts = 10000;
constexpr int kWidth = 1024, kHeight = 768;

void open_window() {
    graphics_window_reset();
    graphics_reset();
    use_offscreen_backend("", "");
    std::array<int, 5> out{};
    int status = 0;
    traw_win_open(0, 1, out, status);
    const std::array<int, 11> block{0, 0, 0, 0, kWidth, kHeight, 0, 0, 0, 0, 0};
    traw_win_create(1, 1, 0, block, {});
    traw_win_select(1);
}

// A mesh-like picture: points walking along the rows of a 12-pixel grid
// with a small wobble, so segments are 10 to 15 pixels long (a model of
// 100,000 element edges in a 1024 x 768 window). With SPREAD, points zigzag
// across the whole window instead (segments of hundreds of pixels: the
// worst case, not a picture anyone draws).
int px(int i, bool spread = false) { return spread ? (i * 37) % kWidth : 12 + (i % 80) * 12 + (i * 7) % 3; }
int py(int i, bool spread = false) {
    return spread ? (i * 53 + i / 7) % kHeight : 12 + ((i / 80) % 60) * 12 + (i * 5) % 4;
}

void draw_segments(int points_per_line, bool spread = false) {
    std::vector<int> xs(static_cast<std::size_t>(points_per_line)), ys(xs.size());
    int drawn = 0;
    for (int i = 0; drawn < kSegments; i += points_per_line - 1) {
        for (int k = 0; k < points_per_line; ++k) {
            xs[static_cast<std::size_t>(k)] = px(i + k, spread);
            ys[static_cast<std::size_t>(k)] = py(i + k, spread);
        }
        traw_win_polyline(xs, ys, points_per_line, std::array<int, 3>{1 + i % 7, 1, 0});
        drawn += points_per_line - 1;
    }
}

void draw_texts() {
    const std::array<std::int32_t, 10> text{'N', 'O', 'D', 'E', ' ', '1', '2', '3', '4', '5'};
    for (int i = 0; i < kTexts; ++i) {
        int width = 0;
        const std::array<int, 7> block{px(i), py(i), 1 + i % 7, 0, 7, 0, 0};
        traw_win_text(text, static_cast<int>(text.size()), block, 0, 1, width);
    }
}

// The size of the test picture beside the time, and the target time in ms
// where there is one.
void picture_counters(benchmark::State& state, int target_ms = 0) {
    state.counters["segments"] = kSegments;
    state.counters["texts"] = kTexts;
    if (target_ms > 0) state.counters["target_ms"] = target_ms;
}

void BM_WindowPicture(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    open_window();
    for (auto _ : state) {
        traw_win_clear(1);
        draw_segments(points);
        draw_texts();
    }
    picture_counters(state);
    graphics_window_reset();
    graphics_reset();
}
BENCHMARK(BM_WindowPicture)->Arg(200)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WindowSegments(benchmark::State& state) {
    open_window();
    for (auto _ : state) draw_segments(static_cast<int>(state.range(0)), state.range(1) != 0);
    graphics_window_reset();
    graphics_reset();
}
BENCHMARK(BM_WindowSegments)
    ->Args({200, 0})
    ->Args({2, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_WindowTexts(benchmark::State& state) {
    open_window();
    for (auto _ : state) draw_texts();
    graphics_window_reset();
    graphics_reset();
}
BENCHMARK(BM_WindowTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The package fresh and the window driver open on the offscreen backend
// (or on GTK, from the module GTK_MODULE, when one is named): window 1 of kWidth x kHeight pixels
// on a white ground.
void open_window_driver(const std::string& gtk_module = "") {
    graphics_window_reset();
    graphics_reset();
    drivers_reset();
    window_layer_reset();
    (void)register_file_drivers();
    const int none[1] = {0};
    NITOPT(none, 0);  // the package initialised before the backend is chosen
    if (gtk_module.empty()) {
        use_offscreen_backend("", "");
    } else {
        set_gtk_module_path(gtk_module);
    }
    const int options[9] = {0, 0, 0, kWidth, 0, kHeight, 1, 0, 1};
    NITOPT(options, 9);
    NITDEV(kTypeWindow);
}

void close_window_driver() {
    RLSDEV(kTypeWindow);
    graphics_window_reset();
    graphics_reset();
    drivers_reset();
}

// The mesh-like picture of draw_segments and draw_texts in the kernel's
// coordinates (the window's shorter side is 1.0): polylines of 200 points,
// texts of 10 characters.
void kernel_picture() {
    const float unit = static_cast<float>(std::min(kWidth, kHeight) - 1);
    BGNPIC(1);
    for (int i = 0, drawn = 0; drawn < kSegments; ++i) {
        const int k = i % 200;
        LINE(static_cast<float>(px(i)) / unit, static_cast<float>(kHeight - py(i)) / unit, k == 0 ? 0 : 1);
        if (k != 0) ++drawn;
    }
    CSIZES(0.004f, 0.009f);
    for (int i = 0; i < kTexts; ++i) {
        LINE(static_cast<float>(px(i)) / unit, static_cast<float>(kHeight - py(i)) / unit, 0);
        CHARC("NODE 12345");
    }
    ENDPIC();
}

// Pixels of window 1 that are not white (a redraw that drew nothing shows).
long inked_pixels() {
    cairo_surface_t* surface = window_surface(1);
    if (surface == nullptr) return 0;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    long inked = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) inked += (row[x] & 0xffffff) != 0xffffff ? 1 : 0;
    }
    return inked;
}

// The window keeps its pictures with the pick service (DRVPCK) in the
// picture buffer, and only while retention is on: REDRAW replays them from
// there. A redraw that draws nothing is reported, not timed.
void BM_DriverRedrawFromPictureBuffer(benchmark::State& state) {
    open_window_driver();
    int handle = 0;
    ALOBUF(4000000, 4000000, 64, handle);
    RETAIN(1);
    kernel_picture();
    if (graphics_failure() != 0) state.SkipWithError("the package failed while the picture was kept");
    const long drawn = inked_pixels();
    traw_win_clear(1);
    REDRAW();
    const long redrawn = inked_pixels();
    if (redrawn == 0) {
        state.SkipWithError("REDRAW drew nothing: the picture was not kept (no pick service or buffer, or retention off)");
    } else if (redrawn < drawn * 9 / 10) {
        state.SkipWithError("REDRAW drew only part of the picture: the buffer is too small for it");
    }
    state.counters["inked_drawn"] = static_cast<double>(drawn);
    state.counters["inked_redrawn"] = static_cast<double>(redrawn);
    for (auto _ : state) {
        traw_win_clear(1);
        REDRAW();
    }
    if (graphics_failure() != 0) state.SkipWithError("the package failed in the redraw");
    close_window_driver();
    picture_counters(state, 100);
}
BENCHMARK(BM_DriverRedrawFromPictureBuffer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DriverRedrawUnderXvfb(benchmark::State& state) {
    std::optional<brx::test::Xvfb> server;
    const std::string module = brx::bench::gtk_on_xvfb(state, server);
    if (module.empty()) return;
    open_window_driver(module);
    if (window_backend() == nullptr || window_backend()->name() != "gtk") {
        state.SkipWithError(("no GTK window: " + window_open_failure()).c_str());
        close_window_driver();
        return;
    }
    int handle = 0;
    ALOBUF(4000000, 4000000, 64, handle);
    RETAIN(1);
    kernel_picture();
    const long drawn = inked_pixels();
    int x = 0, y = 0, window = 0, value = 0;
    for (auto _ : state) {
        traw_win_clear(1);
        REDRAW();
        traw_win_events(x, y, window, 0, value);  // the window shows what was drawn
    }
    if (graphics_failure() != 0 || inked_pixels() < drawn * 9 / 10) state.SkipWithError("the redraw did not draw the picture");
    close_window_driver();
    picture_counters(state, 100);
}
BENCHMARK(BM_DriverRedrawUnderXvfb)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same picture drawn through the kernel and DRVWIN as a program draws
// it (what a redraw replays, plus the kernel's own work on each call).
void BM_DriverDrawPicture(benchmark::State& state) {
    open_window_driver();
    for (auto _ : state) {
        traw_win_clear(1);
        kernel_picture();
    }
    if (graphics_failure() != 0 || inked_pixels() == 0) state.SkipWithError("the picture was not drawn");
    close_window_driver();
    picture_counters(state, 100);
}
BENCHMARK(BM_DriverDrawPicture)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DriverOpenAndFirstPicture(benchmark::State& state) {
    for (auto _ : state) {
        open_window_driver();
        BGNPIC(1);
        LINE(0.1f, 0.1f, 0);
        for (const float t : {0.9f, 0.1f}) {
            LINE(0.9f, t, 1);
            LINE(0.1f, 1.0f - t, 1);
        }
        CSIZES(0.02f, 0.04f);
        LINE(0.2f, 0.5f, 0);
        CHARC("FIRST PICTURE");
        ENDPIC();
        state.PauseTiming();
        if (graphics_failure() != 0 || inked_pixels() == 0) state.SkipWithError("the window driver drew nothing");
        close_window_driver();
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 150;
}
BENCHMARK(BM_DriverOpenAndFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
