// The graphics window layer's redraw path: 100,000 line segments and 10,000
// texts drawn through traw_win_polyline and traw_win_text into one
// offscreen window of 1024 x 768 (cairo on the window's surface, no
// display). Segments go as the window driver sends them: polylines of up
// to 200 points, and as separate two-point lines. Reports the time of one
// whole picture in milliseconds.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/window.h"

namespace {

using namespace brx::graphics;

constexpr int kSegments = 100000;
constexpr int kTexts = 10000;
constexpr int kWidth = 1024, kHeight = 768;

void open_window() {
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

void BM_WindowPicture(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    open_window();
    for (auto _ : state) {
        traw_win_clear(1);
        draw_segments(points);
        draw_texts();
    }
    state.counters["segments"] = kSegments;
    state.counters["texts"] = kTexts;
    graphics_reset();
}
BENCHMARK(BM_WindowPicture)->Arg(200)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WindowSegments(benchmark::State& state) {
    open_window();
    for (auto _ : state) draw_segments(static_cast<int>(state.range(0)), state.range(1) != 0);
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
    graphics_reset();
}
BENCHMARK(BM_WindowTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
