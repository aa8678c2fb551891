// READ ANSYS throughput on a generated archive: N nodes in an NBLOCK of
// format (3i9,6e21.13e3) and N 8-node solids in an EBLOCK of format (19i10).
//  - BlockParser: the fixed-column reading of the rows alone (read_fixed);
//  - FromChars: bare std::from_chars over the same fields, cut at the same
//    columns (the floor the block parser is measured against);
//  - ParseFile: the whole parse into the model store (lines, commands,
//    blocks, node and element stores);
//  - ToChars / WriteRows: bare std::to_chars of the node values against the
//    writer's row form (3i9 and 6e21.13 through snprintf).
// Counters: bytes_per_second over the block text; peak memory of the
// process (ru_maxrss) after the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "base/message.h"
#include "convert/ansys/internal/parse.h"
#include "convert/ansys/layout.h"
#include "platform/recio.h"

namespace {

using namespace brx;
using namespace brx::ansys;

std::string make_archive(int n) {
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 350);
    s += "ET,1,185\nNBLOCK,6,SOLID," + std::to_string(n) + "," + std::to_string(n) + "\n(3i9,6e21.13e3)\n";
    char buf[256];
    for (int i = 1; i <= n; ++i) {
        const double x = i * 0.001, y = -i * 0.5, z = 1.0 / i;
        std::snprintf(buf, sizeof buf, "%9d%9d%9d%21.13E%21.13E%21.13E\n", i, 0, 0, x, y, z);
        s += buf;
    }
    s += "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID," + std::to_string(n) + "," + std::to_string(n) + "\n(19i10)\n";
    for (int e = 1; e <= n; ++e) {
        std::snprintf(buf, sizeof buf, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d", 1, 1, 1, 1, 0, 0, 0, 0, 8, 0, e);
        s += buf;
        for (int k = 0; k < 8; ++k) {
            std::snprintf(buf, sizeof buf, "%10d", (e + k) % n + 1);
            s += buf;
        }
        s += '\n';
    }
    s += "        -1\nFINISH\n";
    return s;
}

const std::string& archive(int n) {
    static std::string text;
    static int made = 0;
    if (made != n) {
        text = make_archive(n);
        made = n;
    }
    return text;
}

std::vector<std::string_view> rows_of(const std::string& text) {
    std::vector<std::string_view> rows;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        const std::string_view l(text.data() + pos, e - pos);
        if (!l.empty() && (l[0] == ' ' || (l[0] >= '0' && l[0] <= '9'))) rows.push_back(l);
        pos = e + 1;
    }
    return rows;
}

void peak_memory(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BlockParser(benchmark::State& state) {
    const std::string& text = archive(static_cast<int>(state.range(0)));
    const auto rows = rows_of(text);
    LineFormat nodes, elems;
    if (!parse_format("(3i9,6e21.13e3)", nodes) || !parse_format("(19i10)", elems)) state.SkipWithError("format");
    FixedRow row;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        int bad = 0;
        for (std::string_view r : rows) {
            const LineFormat& f = r.size() > 160 ? elems : nodes;
            if (read_fixed(r, f, row, bad) != kRowRead && r.size() > 10) state.SkipWithError("row");
            bytes += r.size() + 1;
        }
        benchmark::DoNotOptimize(row);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    peak_memory(state);
}

void FromChars(benchmark::State& state) {
    const std::string& text = archive(static_cast<int>(state.range(0)));
    const auto rows = rows_of(text);
    std::size_t bytes = 0;
    double sum = 0;
    for (auto _ : state) {
        bytes = 0;
        for (std::string_view r : rows) {
            const bool node = r.size() < 160;
            std::size_t col = 0;
            const int fields = node ? 9 : 19;
            for (int k = 0; k < fields && col < r.size(); ++k) {
                const std::size_t w = node ? (k < 3 ? 9 : 21) : 10;
                const char* b = r.data() + col;
                const char* e = r.data() + std::min(r.size(), col + w);
                while (b < e && *b == ' ') ++b;
                if (node && k >= 3) {
                    double v = 0;
                    std::from_chars(b, e, v);
                    sum += v;
                } else {
                    int v = 0;
                    std::from_chars(b, e, v);
                    sum += v;
                }
                col += w;
            }
            bytes += r.size() + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

// Messages of the parse go to /dev/null.
void quiet_messages() {
    constexpr int kMessageUnit = 62;
    if (!recio::is_open(kMessageUnit) &&
        recio::open(kMessageUnit, {.file = "/dev/null", .status = recio::OpenStatus::Old}) != 0)
        return;
    int nstars = 3, mstaru = 2;
    MELDOR(kMessageUnit, nstars, mstaru);
}

void ParseFile(benchmark::State& state) {
    const std::string& text = archive(static_cast<int>(state.range(0)));
    quiet_messages();
    for (auto _ : state) {
        ModelStore store;
        AnsysState st;
        TextLines src(text);
        if (parse_file(src, store, st) != kParsed || st.read_errors != 0) state.SkipWithError("parse");
        benchmark::DoNotOptimize(store.nodes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    peak_memory(state);
}

void ToChars(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * 100);
    for (auto _ : state) {
        out.clear();
        char buf[64];
        for (int i = 1; i <= n; ++i) {
            for (int k = 0; k < 3; ++k) {
                auto [p, ec] = std::to_chars(buf, buf + 64, i);
                out.append(buf, p);
                out += ' ';
            }
            for (double v : {i * 0.001, -i * 0.5, 1.0 / i, 0.0, 0.0, 0.0}) {
                auto [p, ec] = std::to_chars(buf, buf + 64, v, std::chars_format::scientific, 13);
                out.append(buf, p);
                out += ' ';
            }
            out += '\n';
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
}

void WriteRows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * 160);
    for (auto _ : state) {
        out.clear();
        char buf[256];
        for (int i = 1; i <= n; ++i) {
            const int len = std::snprintf(buf, sizeof buf, "%9d%9d%9d%21.13E%21.13E%21.13E%21.13E%21.13E%21.13E\n", i,
                                          0, 0, i * 0.001, -i * 0.5, 1.0 / i, 0.0, 0.0, 0.0);
            out.append(buf, static_cast<std::size_t>(len));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
}

BENCHMARK(BlockParser)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FromChars)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ToChars)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRows)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
