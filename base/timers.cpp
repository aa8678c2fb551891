/*
 * Measures clock, CPU and channel time in seconds less a start value and prints them as run
 * reports. ELPSEC, CPUTIM and OTHTIM keep nothing between calls; TIMACC calls them with a start of
 * zero, carries the clock past midnight, and stores, differences or prints the results. The clock
 * sources, the report unit and the day offset sit in one TimerState, so callers of TIMACC share
 * the same midnight count. A measurement takes two TIMACC calls on the same three variables: mode
 * 0 or 2 first, then mode 1 or 3.
 */
#include "base/runenv.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/internal/routines.h"
#include "base/internal/state.h"
#include "platform/numedit.h"
#include "platform/recio.h"

namespace brx {

namespace {

// Milliseconds of local wall-clock time since the epoch.
std::int64_t local_clock_ms() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    // The zone offset is added so that ELPSEC's remainder by a day starts at local midnight and
    // not at UTC midnight.
    return duration_cast<milliseconds>(now.time_since_epoch()).count() + static_cast<std::int64_t>(tm.tm_gmtoff) * 1000;
}

double process_cpu_seconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds in whole hundredths, truncated toward zero.
double hundredths(double seconds) { return std::trunc(seconds * 100.0); }

std::string fixed(double v, int w, int d) { return numedit::edit_f(v, w, d); }

void put(const std::string& line) {
    const TimerState& t = timer_state();
    const int unit = t.report_unit ? t.report_unit() : 6;
    put_report_line(unit, line);
}

void difference_report(float clock, float cpu, float channel, bool three_values) {
    put("TIME USED  (IN SECONDS)");
    if (three_values) {
        put(" CAU TIME        :" + fixed(cpu, 10, 3));
        put(" CHANNEL TIME    :" + fixed(channel, 10, 3));
    } else {
        put(" CPU TIME        :" + fixed(cpu, 10, 3));
    }
    put(" REAL-CLOCK TIME :" + fixed(clock, 10, 3));
}

void start_report(double clock, float cpu, float channel) {
    const double r = std::round(clock);
    // A negative, non-finite or huge reading is shown as zero, which keeps the conversion to long
    // long defined. 90061 gives day 1 and 01:01:01.
    const long long s = std::isfinite(r) && r >= 0 && r < 1e15 ? static_cast<long long>(r) : 0;
    const long long day = s / 86400;
    const long long tod = s % 86400;
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02lld:%02lld:%02lld", tod / 3600, tod / 60 % 60, tod % 60);
    put("REAL-CLOCK TIME:" + numedit::edit_i(day, 2) + " " + hms);
    if (channel > -0.001f) {
        put("TOTAL CAU TIME IN SECONDS    :" + fixed(cpu, 10, 3));
        put("TOTAL CHANNEL TIME IN SECONDS:" + fixed(channel, 10, 3));
    } else {
        put("TOTAL CPU TIME IN SECONDS:" + fixed(cpu, 10, 3));
    }
}

}  // namespace

void set_time_report_unit(std::function<int()> unit) { timer_state().report_unit = std::move(unit); }

float ELPSEC(const float& t0) {
    const TimerState& t = timer_state();
    // The built-in clock counts milliseconds, so a rate other than 1000 needs its own clock_count.
    const std::int64_t rate = t.clock_rate > 0 ? t.clock_rate : 1;
    const std::int64_t count = t.clock_count ? t.clock_count() : local_clock_ms();
    std::int64_t in_day = count % (rate * 86400);
    // A count before the epoch leaves a negative remainder: at rate 1000, -1000 becomes 86399000,
    // which is 23:59:59.
    if (in_day < 0) in_day += rate * 86400;
    const double tod = static_cast<double>(in_day) / static_cast<double>(rate);
    double e = tod - t0;
    if (t0 > tod) e += 86400.0;  // midnight has passed since t0
    return static_cast<float>(e);
}

float CPUTIM(const float& t0) {
    const TimerState& t = timer_state();
    const double cpu = t.cpu_seconds ? t.cpu_seconds() : process_cpu_seconds();
    // Both values are cut before subtracting: 1.239 less 0.555 is 123 - 55 hundredths, 0.68.
    return static_cast<float>((hundredths(cpu) - hundredths(t0)) / 100.0);
}

float OTHTIM(const float& t0) { return static_cast<float>((0.0 - hundredths(t0)) / 100.0); }

void TIMACC(float& clock, float& cpu, float& channel, int mode) {
    const int k = mode <= 1 ? mode : mode - 2;
    if (k <= -2) {
        put("CPU Time:" + fixed(cpu, 10, 2) + "   Clock Time:" + fixed(clock, 10, 2) + "   Channel Time:" +
            fixed(channel, 10, 2));
        return;
    }
    if (k == -1) {
        difference_report(clock, cpu, channel, true);
        return;
    }
    const float zero = 0.0f;
    double reading = ELPSEC(zero);
    TimerState& t = timer_state();
    // Raw readings are compared, before the offset goes in: 86390 followed by 10 gives 86410. The
    // initial -1 keeps the first reading from counting as a midnight.
    if (t.last_clock >= 0.0 && reading < t.last_clock) t.day_offset += 86400.0;
    t.last_clock = reading;
    reading += t.day_offset;
    const float cpu_now = CPUTIM(zero);
    const float channel_now = OTHTIM(zero);
    if (k == 0) {
        clock = static_cast<float>(reading);
        cpu = cpu_now;
        channel = channel_now;
    } else {
        double dc = reading - clock;
        if (dc < 0.0) dc += 86400.0;
        // The arguments now hold differences, so timing another interval needs a new start call.
        clock = static_cast<float>(dc);
        cpu = cpu_now - cpu;
        channel = channel_now - channel;
    }
    if (mode == 0 || mode == 1) return;
    if (k == 0) {
        start_report(reading, cpu, channel_now);
    } else {
        difference_report(clock, cpu, channel, channel_now > -0.001f);
    }
}

}  // namespace brx
