// The check of what a command writes (services/references.h) set beside
// the command itself, in the benchmarks that drive a command's work in
// their own process: the work run with the ledger the program runs it with
// (begun before it, settled after it, as the main loop does), and the same
// work with a ledger that keeps nothing, in turns; the least processor time
// of each. The check's own time is their difference: what the put path
// hands the ledger, what the ledger does with it, and the settling.
//
// What holds: the work sees the same working file either way (PREPARE
// makes it afresh before each run and is not timed); a check that finds a
// problem in the run with the ledger ends the benchmark with an error.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resultdata/written.h"
#include "services/references.h"

namespace brx::bench {

// A ledger that keeps nothing and asks for no words.
class NullLedger final : public WrittenLedger {
public:
    int words_before(WrittenOwner, std::string_view, int, const std::array<int, 3>&, int) override { return 0; }
    void put(WrittenOwner, const PutWords&) override {}
    void put_run(WrittenOwner, std::string_view, int, std::span<const float>, std::span<const std::uint32_t>,
                 int) override {}
    void removed(WrittenOwner, std::string_view, int, const std::array<int, 3>&, std::span<const float>) override {}
    void saved(Word, int) override {}
    void gone(Word) override {}
};

// The process's processor seconds (every thread of it).
inline double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct CheckTimes {
    double with_check = 1e30;  // the work with its check, the settling included
    double without = 1e30;     // the same work with a ledger that keeps nothing
    double settle = 1e30;      // of WITH_CHECK: the settling at the end alone
    std::string problem;       // the first problem the check found, if any
    double check() const { return std::max(0.0, with_check - without); }
    double share() const { return with_check > 0 ? check() / with_check : 0.0; }
};

// PREPARE then RUN, ROUNDS times each way in turns.
template <class Prepare, class Run>
CheckTimes time_check(Prepare&& prepare, Run&& run, int rounds = 3) {
    CheckTimes t;
    NullLedger none;
    for (int k = 0; k < rounds; ++k)
        for (const bool checked : {true, false}) {
            prepare();
            begin_checked_command();
            if (!checked) begin_written_log(1, &none);
            const double c0 = cpu_seconds();
            run();
            const double c1 = cpu_seconds();
            const std::vector<ReferenceProblem> problems = check_written_references();
            const double c2 = cpu_seconds();
            if (checked && !problems.empty() && t.problem.empty()) t.problem = problems.front().what;
            (checked ? t.with_check : t.without) = std::min(checked ? t.with_check : t.without, c2 - c0);
            if (checked) t.settle = std::min(t.settle, c2 - c1);
        }
    return t;
}

// The figures of T as the benchmark's counters (COMMAND: the work's own
// time with the check, in seconds).
inline void report_check(benchmark::State& state, const CheckTimes& t) {
    if (!t.problem.empty()) state.SkipWithError(t.problem.c_str());
    state.counters["command_s"] = t.with_check;
    state.counters["bare_s"] = t.without;
    state.counters["check_s"] = t.check();
    state.counters["settle_s"] = t.settle;
    state.counters["check_share"] = t.share();
}

}  // namespace brx::bench
