// Run timers: the real-clock time of day, the process CPU time and the
// "channel" time (a third measure this system does not have: always 0),
// each in single-precision seconds less a start value, and TIMACC, which
// starts, differences and reports the three together.
//
// What holds:
//  - ELPSEC is the time of day from the system clock count and its rate,
//    (count mod (rate x 86400)) / rate, less the start value; when the start
//    is above the time of day, midnight has passed and 86400 is added;
//  - CPUTIM and OTHTIM work in whole hundredths of a second (truncated);
//  - TIMACC's clock readings only grow: a reading below the previous one
//    means a midnight passed, and the run's day offset rises by 86400.
// TIMACC's reports go to the print unit that the unit source gives (the
// data store installs its own print unit; standard output, unit 6, until
// then). The clock and CPU sources can be replaced for tests.
#pragma once

#include <cstdint>
#include <functional>

namespace brx {

struct TimerState {
    // Clock count and its rate (counts per second).
    std::function<std::int64_t()> clock_count;
    std::int64_t clock_rate = 1000;
    // Process CPU time in seconds.
    std::function<double()> cpu_seconds;
    // The unit TIMACC reports on.
    std::function<int()> report_unit;
    // TIMACC: seconds added for midnights passed, and the last clock reading.
    double day_offset = 0.0;
    double last_clock = -1.0;
};

TimerState& timer_state();
// Back to the system clock, the process CPU time, unit 6 and no midnight passed.
void reset_timer_state();
// Install the unit TIMACC reports on (the data store's print unit).
void set_time_report_unit(std::function<int()> unit);

// Real-clock seconds of the day less t0 (plus 86400 past midnight).
float ELPSEC(const float& t0);
// Process CPU seconds less t0, both in whole hundredths.
float CPUTIM(const float& t0);
// The channel time less t0: -t0 in whole hundredths (0 for t0 = 0).
float OTHTIM(const float& t0);
// Time accounting. k = mode (mode <= 1) or mode - 2:
//   k <= -2  print the given values ("CPU Time:" ...), measure nothing;
//   k == -1  print the given values as the difference report;
//   k == 0   measure and store the readings (mode 2 also prints the start report);
//   k >= 1   measure and replace the arguments by reading - argument
//            (mode 3 and above also print the difference report).
void TIMACC(float& clock, float& cpu, float& channel, int mode);

}  // namespace brx
