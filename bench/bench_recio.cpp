// Record I/O throughput: formatted lines and unformatted records written and
// read through numbered units, against raw write/read of the same bytes.
// Counters: items_per_second = lines or records per second, bytes_per_second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/recio.h"

namespace {

using namespace brx;

// Target rather than exact size: the line and record counts divide it and round down, so formatted
// and unformatted passes fall slightly short of 67,108,864 bytes.
constexpr std::size_t kFileBytes = std::size_t{64} << 20;  // 64 MiB a pass
constexpr std::size_t kLineLength = 80;                    // a listing line
constexpr std::size_t kRecordBytes = 4096;                 // 1024 reals
// Shared by all the recio benchmarks, so each pass has to close the unit before the next one opens
// it.
constexpr int kUnit = 60;

// An unset or empty TMPDIR falls back to /tmp. The process id keeps concurrent runs apart and the
// suffix keeps benchmarks apart: pid 123 with "fw" gives /tmp/brx_bench_123fw.
std::string bench_file(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/brx_bench_" + std::to_string(::getpid()) + name;
}

std::string make_line() {
    std::string line(kLineLength, ' ');
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('A' + i % 26);
    return line;
}

// Each line is counted as 81 bytes, one more than its text: 67,108,864 / 81 gives 828,504 lines,
// or 67,108,824 bytes.
constexpr std::size_t line_count() { return kFileBytes / (kLineLength + 1); }
// Each record is counted as 4,104 bytes, 8 more than its payload, which gives 16,352 records, or
// 67,108,608 bytes.
constexpr std::size_t record_count() { return kFileBytes / (kRecordBytes + 8); }

// Serves both as the timed body of the formatted write and as untimed setup for the formatted and
// raw reads. Any failure aborts the whole run, since no benchmark state is at hand to report it.
void write_lines(const std::string& path) {
    if (recio::open(kUnit, {.file = path, .status = recio::OpenStatus::Replace}) != 0) std::abort();
    const std::string line = make_line();
    for (std::size_t i = 0; i < line_count(); ++i)
        if (recio::write_line(kUnit, line) != 0) std::abort();
    if (recio::close(kUnit) != 0) std::abort();
}

void write_records(const std::string& path) {
    if (recio::open(kUnit, {.file = path, .status = recio::OpenStatus::Replace, .form = recio::Form::Unformatted}) != 0)
        std::abort();
    std::vector<std::byte> rec(kRecordBytes, std::byte{7});
    for (std::size_t i = 0; i < record_count(); ++i)
        if (recio::write_record(kUnit, rec) != 0) std::abort();
    if (recio::close(kUnit) != 0) std::abort();
}

// Takes the amounts for one pass and scales them by the iteration count, because the library
// expects totals over the whole run.
void set_counters(benchmark::State& state, std::size_t items, std::size_t bytes) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_FormattedWrite(benchmark::State& state) {
    const std::string path = bench_file("fw");
    // Opening, replacing and closing the file fall inside the timed pass along with the writes.
    for (auto _ : state) write_lines(path);
    set_counters(state, line_count(), line_count() * (kLineLength + 1));
    ::unlink(path.c_str());
}

void BM_FormattedRead(benchmark::State& state) {
    const std::string path = bench_file("fr");
    // Runs before the state loop starts the timer, so creating the input is not measured.
    write_lines(path);
    std::size_t n = 0;
    for (auto _ : state) {
        if (recio::open(kUnit, {.file = path, .status = recio::OpenStatus::Old, .action = recio::Action::Read}) != 0)
            std::abort();
        std::string line;
        // Reset on each pass, so the check after the loop compares one pass's count, that of the
        // last.
        n = 0;
        while (recio::read_line(kUnit, line) == 0) ++n;
        if (recio::close(kUnit) != 0) std::abort();
        benchmark::DoNotOptimize(line);
    }
    // The read loop stops on any nonzero status, whether end of file or error; the count is what
    // exposes an early stop.
    if (n != line_count()) state.SkipWithError("wrong line count");
    set_counters(state, line_count(), line_count() * (kLineLength + 1));
    ::unlink(path.c_str());
}

void BM_UnformattedWrite(benchmark::State& state) {
    const std::string path = bench_file("uw");
    for (auto _ : state) write_records(path);
    set_counters(state, record_count(), record_count() * (kRecordBytes + 8));
    ::unlink(path.c_str());
}

void BM_UnformattedRead(benchmark::State& state) {
    const std::string path = bench_file("ur");
    write_records(path);
    std::size_t n = 0;
    for (auto _ : state) {
        if (recio::open(kUnit, {.file = path,
                                .status = recio::OpenStatus::Old,
                                .form = recio::Form::Unformatted,
                                .action = recio::Action::Read}) != 0)
            std::abort();
        // Declared inside the loop, so each pass starts with an empty buffer and then reuses it
        // from record to record.
        std::vector<std::byte> rec;
        n = 0;
        while (recio::read_record(kUnit, rec) == 0) ++n;
        if (recio::close(kUnit) != 0) std::abort();
        benchmark::DoNotOptimize(rec.data());
    }
    if (n != record_count()) state.SkipWithError("wrong record count");
    set_counters(state, record_count(), record_count() * (kRecordBytes + 8));
    ::unlink(path.c_str());
}

// The floor: the same number of bytes moved with write(2) / read(2) in 1 MiB blocks.
void BM_RawWrite(benchmark::State& state) {
    const std::string path = bench_file("rw");
    std::vector<char> block(std::size_t{1} << 20, 'x');
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The block size divides kFileBytes exactly, making 64 writes a pass.
        for (std::size_t done = 0; done < kFileBytes; done += block.size())
            benchmark::DoNotOptimize(::write(fd, block.data(), block.size()));
        ::close(fd);
    }
    // Zero items, as a block is neither a line nor a record; only the byte rate matters here.
    set_counters(state, 0, kFileBytes);
    ::unlink(path.c_str());
}

void BM_RawRead(benchmark::State& state) {
    const std::string path = bench_file("rr");
    write_lines(path);
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t total = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        total = 0;
        // A read returns 0 at end of file and a negative value on error, and either ends the loop.
        // Short reads are fine because the actual byte counts are summed.
        for (ssize_t r; (r = ::read(fd, block.data(), block.size())) > 0;) total += static_cast<std::size_t>(r);
        ::close(fd);
    }
    // Uses the bytes really read in the last pass, not kFileBytes, since the file from write_lines
    // is not exactly that long.
    set_counters(state, 0, total);
    ::unlink(path.c_str());
}

BENCHMARK(BM_FormattedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormattedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnformattedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnformattedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
