// The graphics package: 1,000,000 line segments and 100,000 text strings
// drawn into pictures and out through the memory store (kept in the
// picture buffer), and the same segments through the dummy device (the
// kernel alone: entry check, transformation, clipping, instruction words).
// For scale, the cost of formatting each segment's coordinates with
// std::to_chars. Reports segments (or strings) per second and the peak
// resident memory of the process.
//
// Drivers that write files add their runs here (the device type and its
// options to OpenDevice): the PostScript and the binary CGM drivers write
// the segments and the texts into files in TMPDIR, removed afterwards.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// A file driver of TYPE with integer OPTIONS, writing a file in TMPDIR;
// the file's name.
std::string open_file_device(int type, const std::vector<int>& options, const char* name) {
    graphics_reset();
    drivers_reset();
    (void)register_file_drivers();
    const char* tmp = std::getenv("TMPDIR");
    const std::string file = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/bench_graphics_" +
                             std::to_string(::getpid()) + name;
    const std::string_view texts[1] = {file};
    DEVOPT({}, 0, {}, 0, texts, 1);
    NITOPT(options, static_cast<int>(options.size()));
    NITDEV(type);
    return file;
}

void remove_file(const std::string& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::filesystem::remove(file + ".bak", ec);
}

struct FileDriver {
    int type;
    std::vector<int> options;
    const char* name;
};
// PostScript in colour; CGM in the binary encoding.
const FileDriver kFileDrivers[] = {
    {kTypePostScript, {0, 0, 1, 1}, ".ps"},
    {kTypeCgm, {0, 0, 3, 0, 0, 0, 0, 1}, ".cgm"},
};

void BM_SegmentsFile(benchmark::State& state) {
    const FileDriver& d = kFileDrivers[state.range(0)];
    double bytes = 0.0;
    for (auto _ : state) {
        const std::string file = open_file_device(d.type, d.options, d.name);
        draw_segments(false);
        RLSDEV(d.type);
        if (graphics_failure() != 0) state.SkipWithError("the package failed");
        std::error_code ec;
        bytes = static_cast<double>(std::filesystem::file_size(file, ec));
        remove_file(file);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
    state.counters["file_MB"] = bytes / 1048576.0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_SegmentsFile)->Arg(0)->Arg(1)->ArgName("ps0_cgm1")->Unit(benchmark::kMillisecond);

void BM_TextFile(benchmark::State& state) {
    const FileDriver& d = kFileDrivers[state.range(0)];
    double bytes = 0.0;
    for (auto _ : state) {
        const std::string file = open_file_device(d.type, d.options, d.name);
        CFONT(1);
        for (int p = 0; p < kStrings / kStringsPerPicture; ++p) {
            BGNPIC(p + 1);
            for (int i = 0; i < kStringsPerPicture; ++i) {
                LINE(0.1f, 0.001f * static_cast<float>(i % 900), 0);
                CHARC("Node 12345 x");
            }
            ENDPIC();
        }
        RLSDEV(d.type);
        if (graphics_failure() != 0) state.SkipWithError("the package failed");
        std::error_code ec;
        bytes = static_cast<double>(std::filesystem::file_size(file, ec));
        remove_file(file);
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
    state.counters["file_MB"] = bytes / 1048576.0;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_TextFile)->Arg(0)->Arg(1)->ArgName("ps0_cgm1")->Unit(benchmark::kMillisecond);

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
