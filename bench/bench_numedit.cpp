// The E-form field writer against the bare shortest/precision conversion it
// is built on, and the field reader against std::from_chars: the interface
// file writer and reader spend most of their time here.
#include "platform/numedit.h"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Supplies the same 4096 doubles to each benchmark here, so that a writer or reader and its bare
// counterpart work on equal input: the generator is seeded with a constant and made afresh in each
// call. Magnitudes stay below 1e31, so a decimal exponent needs no more than two digits.
std::vector<double> sample_values() {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mant(-10.0, 10.0);
    std::uniform_int_distribution<int> expo(-30, 30);
    // The count must stay a power of two: the loops wrap their index with & 4095, so that i = 4096
    // reads element 0 again without a division in the timed code.
    std::vector<double> v(4096);
    for (auto& x : v) x = mant(rng) * std::pow(10.0, expo(rng));
    return v;
}

void BM_EditE_16_8(benchmark::State& state) {
    const auto values = sample_values();
    std::array<char, 16> out;
    std::size_t i = 0;
    for (auto _ : state) {
        brx::numedit::edit_e_to(out.data(), values[i++ & 4095], 16, 8, 1);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditE_16_8);

void BM_EditE_24_16(benchmark::State& state) {
    const auto values = sample_values();
    // Exactly as long as the field width passed below; the two must change together.
    std::array<char, 24> out;
    std::size_t i = 0;
    for (auto _ : state) {
        brx::numedit::edit_e_to(out.data(), values[i++ & 4095], 24, 16, 1);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditE_24_16);

void BM_ToChars_Scientific_8(benchmark::State& state) {
    const auto values = sample_values();
    std::array<char, 32> out;
    std::size_t i = 0;
    for (auto _ : state) {
        // The longest result, such as -1.23456789e+30, takes 15 characters, so the 32 of the
        // buffer suffice.
        auto r = std::to_chars(out.data(), out.data() + out.size(), values[i++ & 4095],
                               std::chars_format::scientific, 8);
        benchmark::DoNotOptimize(r.ptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToChars_Scientific_8);

// Both readers parse this same text, made before their timed loops start.
std::vector<std::string> sample_fields() {
    std::vector<std::string> f;
    for (double x : sample_values()) f.push_back(brx::numedit::edit_e(x, 16, 8, 1));
    return f;
}

void BM_ReadReal_16(benchmark::State& state) {
    const auto fields = sample_fields();
    std::size_t i = 0;
    double v = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(brx::numedit::read_real(fields[i++ & 4095], v));
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadReal_16);

void BM_FromChars_16(benchmark::State& state) {
    const auto fields = sample_fields();
    std::size_t i = 0;
    double v = 0.0;
    for (auto _ : state) {
        // Bound by reference, so no string copy is timed.
        const std::string& s = fields[i++ & 4095];
        // from_chars takes neither leading blanks nor '+': start at the number.
        const char* b = s.data() + s.find_first_not_of(' ');
        // The skipping of blanks above is inside the timed loop and counts towards this figure.
        auto r = std::from_chars(b, s.data() + s.size(), v);
        benchmark::DoNotOptimize(r.ptr);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FromChars_16);

}  // namespace

BENCHMARK_MAIN();
