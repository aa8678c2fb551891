// The pick service: one kept picture of 100,000 named line segments and
// 10,000 named device texts on a storing device of storage mode 4; one
// pick (SMPHIT) that misses everything (the whole record is read and
// tested), one that hits the last text, and one hit-polygon pick. Target:
// one pick under 10 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "graphics/driver.h"
#include "graphics/drivers/drivers.h"
#include "graphics/graphics.h"

namespace {

using namespace brx::graphics;

constexpr int kSegments = 100000;
constexpr int kTexts = 10000;
constexpr int kSegmentsPerName = 100;
constexpr int kDeviceType = 2;

std::array<float, 4> g_hit{};

// Storage mode 4, device text; its hit tool leaves picking to the kernel.
void device_entry(int operation) {
    if (operation != kOpControl) return;
    DriverControl& c = driver_control();
    DriverInstruction& in = driver_instruction();
    switch (c.code()) {
        case kCtlOpen:
            c.arg(3) = kStorePickService;
            c.arg(4) = kCapDeviceText | kCapHighlight;
            c.arg(5) = kCapColour;
            break;
        case kCtlStatus: c.answer = 0; break;
        case kCtlFetch:
            if (c.answer == 3) {
                in.word(1) = -1;
                for (int i = 0; i < 4; ++i) in.set_transfer_real(i + 1, g_hit[static_cast<std::size_t>(i)]);
                in.word(c.arg(1) + 1) = 1;
            }
            break;
        default: break;
    }
}

void build_picture() {
    graphics_reset();
    drivers_reset();
    (void)register_file_drivers();
    (void)register_driver(kDeviceType, &device_entry);
    NITDEV(kDeviceType);
    int h = 0;
    ALOBUF(2000000, 1000000, 8, h);
    RETAIN(1);
    BGNPIC(1);
    for (int n = 0; n < kSegments / kSegmentsPerName; ++n) {
        BGNNAM(1 + n % 4095);
        const float y = 0.05f + 0.4f * static_cast<float>(n) / (kSegments / kSegmentsPerName);
        LINE(0.05f, y, 0);
        for (int i = 1; i <= kSegmentsPerName; ++i) {
            LINE(0.05f + 0.9f * static_cast<float>(i) / kSegmentsPerName, y + 0.0001f * static_cast<float>(i % 2), 1);
        }
        ENDNAM();
    }
    SOFCHA(0);
    for (int t = 0; t < kTexts; ++t) {
        BGNNAM(1 + t % 4095);
        LINE(0.05f + 0.09f * static_cast<float>(t % 10), 0.5f + 0.45f * static_cast<float>(t / 10) / (kTexts / 10), 0);
        CHARC("TEXT");
        ENDNAM();
    }
    ENDPIC();
    LPSPIC(1, 1);
}

void pick(benchmark::State& state, float x, float y, int expected_count) {
    build_picture();
    g_hit = {x, y, 0.002f, 0.002f};
    std::vector<int> names(10, 0);
    int count = 0;
    for (auto _ : state) {
        SMPHIT(3, 10, names, count);
        benchmark::DoNotOptimize(names.data());
    }
    if (count != expected_count) state.SkipWithError("unexpected pick result");
    state.counters["names"] = count;
}

void BM_PickMiss(benchmark::State& state) { pick(state, 0.5f, 0.475f, 0); }
void BM_PickLastText(benchmark::State& state) {
    // The last text: column 9, the top row.
    pick(state, 0.05f + 0.09f * 9 + 0.01f, 0.5f + 0.45f * 999.0f / 1000.0f + 0.005f, 2);
}

void BM_PickPolygonMiss(benchmark::State& state) {
    build_picture();
    const std::vector<float> x = {-0.01f, 0.01f, 0.01f, -0.01f};
    const std::vector<float> y = {-0.01f, -0.01f, 0.01f, 0.01f};
    HITPOL(x, y, 4);
    g_hit = {0.5f, 0.475f, -15.0f, 0.0f};
    std::vector<int> names(10, 0);
    int count = 0;
    for (auto _ : state) {
        SMPHIT(3, 10, names, count);
        benchmark::DoNotOptimize(names.data());
    }
    if (count != 0) state.SkipWithError("unexpected pick result");
}

BENCHMARK(BM_PickMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickLastText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickPolygonMiss)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
