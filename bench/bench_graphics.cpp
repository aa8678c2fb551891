// The graphics package: 1,000,000 line segments and 100,000 text strings
// drawn into pictures and out through the memory store (kept in the
// picture buffer), and the same segments through the dummy device (the
// kernel alone: entry check, transformation, clipping, instruction words).
// For scale, the cost of formatting each segment's coordinates with
// std::to_chars. Reports segments (or strings) per second and the peak
// resident memory of the process.
//
// Drivers that write files add their runs here (the device type and its
// options to OpenDevice).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"

namespace {

using namespace brx::graphics;

constexpr int kSegments = 1000000;
constexpr int kStrings = 100000;
constexpr int kSegmentsPerPicture = 100000;
constexpr int kStringsPerPicture = 2000;
constexpr int kPolyline = 100;

double peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The package fresh with DEVICE open; a picture buffer when it keeps pictures.
void open_device(int type, bool buffer) {
    graphics_reset();
    drivers_reset();
    (void)register_file_drivers();
    NITDEV(type);
    if (buffer) {
        int h = 0;
        ALOBUF(4000000, 4000000, 64, h);
    }
}

float coord(int i, int k) { return 0.5f + 0.45f * std::sin(0.001f * static_cast<float>(i) + static_cast<float>(k)); }

void draw_segments(bool clip) {
    CLICTL(clip ? 1 : 0);
    for (int p = 0; p < kSegments / kSegmentsPerPicture; ++p) {
        BGNPIC(p + 1);
        for (int i = 0; i < kSegmentsPerPicture; ++i) {
            LINE(coord(i, 0), coord(i, 1), i % kPolyline == 0 ? 0 : 1);
        }
        ENDPIC();
    }
}

void BM_SegmentsMemoryStore(benchmark::State& state) {
    for (auto _ : state) {
        open_device(kTypeMemoryStore, true);
        draw_segments(false);
        if (graphics_failure() != 0) state.SkipWithError("the package failed");
        RLSDEV(kTypeMemoryStore);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_SegmentsMemoryStore)->Unit(benchmark::kMillisecond);

void BM_SegmentsKernelOnly(benchmark::State& state) {
    const bool clip = state.range(0) != 0;
    for (auto _ : state) {
        open_device(kTypeDummy, false);
        draw_segments(clip);
        RLSDEV(kTypeDummy);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_SegmentsKernelOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TextMemoryStore(benchmark::State& state) {
    const int font = static_cast<int>(state.range(0));
    for (auto _ : state) {
        open_device(kTypeMemoryStore, true);
        CFONT(font);
        for (int p = 0; p < kStrings / kStringsPerPicture; ++p) {
            BGNPIC(p + 1);
            for (int i = 0; i < kStringsPerPicture; ++i) {
                LINE(0.1f, 0.001f * static_cast<float>(i % 900), 0);
                CHARC("Node 12345 x");
            }
            ENDPIC();
        }
        if (graphics_failure() != 0) state.SkipWithError("the package failed");
        RLSDEV(kTypeMemoryStore);
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_TextMemoryStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Formatting the two coordinates of every segment with std::to_chars.
void BM_SegmentsToChars(benchmark::State& state) {
    std::array<char, 64> buf{};
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < kSegments; ++i) {
            char* p = buf.data();
            p = std::to_chars(p, buf.data() + buf.size(), coord(i, 0)).ptr;
            *p++ = ' ';
            p = std::to_chars(p, buf.data() + buf.size(), coord(i, 1)).ptr;
            total += static_cast<std::size_t>(p - buf.data());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_SegmentsToChars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
