// The program binary in batch on a generated model: READ KIF-FORMATTED,
// WRITE KIU-UNFORMATTED, READ of that file, WRITE KIF-FORMATTED. Each
// benchmark runs one batch session that ends with the step named, so a step's
// cost is the difference to the session before it; the counters give the
// bytes of the files the session reads and writes per second and the peak
// memory of the program. The argument is the number of nodes (and elements),
// BRX_BENCH_NODES in the environment (100,000 when not set).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "resultdata/seqformat.h"

namespace {

namespace fs = std::filesystem;

fs::path program() {
    std::array<char, 4096> exe{};
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    return fs::path(std::string(exe.data(), n > 0 ? static_cast<std::size_t>(n) : 0)).parent_path().parent_path() / "app" /
           "brendax";
}

void line(std::FILE* f, std::string_view name, std::array<double, 4> v) {
    char buf[brx::seqif::kMaxLine + 1];
    std::string_view n = name.substr(0, 8);
    std::fill(buf, buf + 8, ' ');
    std::copy(n.begin(), n.end(), buf);
    for (int i = 0; i < 4; ++i) brx::seqif::put_number(buf + 8 + 16 * i, v[static_cast<std::size_t>(i)], 16);
    buf[72] = '\n';
    std::fwrite(buf, 1, 73, f);
}

// A model of N nodes with coordinates and N two-node elements.
void generate(const fs::path& file, long n) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    line(f, "IDENT", {1, 1, 0, 0});
    for (long i = 1; i <= n; ++i) line(f, "GNODE", {double(i), double(i), 6, 123456});
    for (long i = 1; i <= n; ++i) line(f, "GCOORD", {double(i), 0.5 * i, -0.25 * i, 1.0e-3 * i});
    for (long i = 1; i <= n; ++i) {
        line(f, "GELMNT1", {double(i), double(i), 15, 0});
        line(f, "", {double(i), double(i % n + 1), 0, 0});
    }
    const char* zeros = "            0.00            0.00            0.00\n";
    std::fprintf(f, "IEND                1.00%sIEND                2.00%s", zeros, zeros);
    std::fclose(f);
}

constexpr std::array<const char*, 4> kSteps = {
    " READ KIF-FORMATTED ' ' model ALL\n",
    " WRITE KIU-UNFORMATTED ' ' step ALL\n",
    " READ KIU-UNFORMATTED ' ' step ALL\n",
    " WRITE KIF-FORMATTED ' ' back ALL\n",
};
constexpr std::array<const char*, 4> kFiles = {"model.KIF", "step.KIU", "step.KIU", "back.KIF"};

void session(benchmark::State& state, int steps) {
    const long n = state.range(0);
    const fs::path dir = fs::temp_directory_path() / ("brxbench" + std::to_string(::getpid()));
    fs::create_directories(dir);
    generate(dir / "model.KIF", n);
    std::string cmds;
    for (int k = 0; k < steps; ++k) cmds += kSteps[static_cast<std::size_t>(k)];
    if (std::FILE* f = std::fopen((dir / "cmds.JNL").c_str(), "w")) {
        std::fputs(cmds.c_str(), f);
        std::fclose(f);
    }
    const std::string run = "cd '" + dir.string() + "' && '" + program().string() +
                            "' /NAME=bench /FORCED-EXIT /COMMAND=cmds > screen.txt 2>&1";
    for (auto _ : state) {
        const int st = std::system(run.c_str());
        if (st != 0) state.SkipWithError("the batch run failed");
    }
    std::int64_t bytes = 0;
    for (int k = 0; k < steps; ++k) {
        std::error_code ec;
        const auto size = fs::file_size(dir / kFiles[static_cast<std::size_t>(k)], ec);
        if (!ec) bytes += static_cast<std::int64_t>(size);
    }
    state.SetBytesProcessed(bytes * state.iterations());
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    state.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    fs::remove_all(dir);
}

// The model size: BRX_BENCH_NODES, or 100,000 nodes for a quick run.
long model_nodes() {
    const char* v = std::getenv("BRX_BENCH_NODES");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? n : 100000;
}

void BM_ReadKif(benchmark::State& s) { session(s, 1); }
void BM_ReadKifWriteKiu(benchmark::State& s) { session(s, 2); }
void BM_ThenReadKiu(benchmark::State& s) { session(s, 3); }
void BM_ThenWriteKif(benchmark::State& s) { session(s, 4); }

BENCHMARK(BM_ReadKif)->Arg(model_nodes())->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReadKifWriteKiu)->Arg(model_nodes())->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ThenReadKiu)->Arg(model_nodes())->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ThenWriteKif)->Arg(model_nodes())->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
