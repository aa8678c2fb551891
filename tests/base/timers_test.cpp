/*
 * Checks the timing routines against a clock, a CPU counter and a report unit that the tests
 * control. The fixture replaces the sources in the shared timer state by functions that read its
 * own fields, so a test sets a moment with at() and cpu_ and then calls the routine. Report text
 * is caught by pointing the report unit at a new file and reading it back after the close. The
 * timer state outlives a single test, so it is reset before and after each one.
 */
#include "base/runenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/internal/state.h"
#include "platform/recio.h"
#include "tests/support/test_support.h"

namespace brx {
namespace {

// Counts per second: 3600.5 seconds into day 0 is the count 360050.
constexpr std::int64_t kRate = 100;
constexpr std::int64_t kDay = 86400 * kRate;

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        reset_base();
        timer_state().clock_rate = kRate;
        // The functions read the fields at the moment of the call, so at() takes effect at once.
        // They hold this, so they must not stay installed after the fixture is gone.
        timer_state().clock_count = [this] { return count_; };
        timer_state().cpu_seconds = [this] { return cpu_; };
    }
    void TearDown() override {
        reset_base();
        // The close must also give 0 when the unit is not open, as in the tests that never call
        // report().
        EXPECT_EQ(recio::close(kUnit), 0);
    }
    // Clock at the given day and seconds of that day.
    void at(int day, double seconds) { count_ = day * kDay + static_cast<std::int64_t>(seconds * kRate); }

    // Lines TIMACC writes for one call.
    std::vector<std::string> report(float& clock, float& cpu, float& channel, int mode) {
        // The counter gives a new name per call, because the open asks for a new file and some
        // tests report several times.
        const std::string file = dir_.file("time" + std::to_string(++files_) + ".txt");
        recio::OpenSpec spec;
        spec.file = file;
        spec.status = recio::OpenStatus::New;
        EXPECT_EQ(recio::open(kUnit, spec), 0);
        set_time_report_unit([] { return kUnit; });
        TIMACC(clock, cpu, channel, mode);
        EXPECT_EQ(recio::close(kUnit), 0);
        return test::read_lines(file);
    }

    static constexpr int kUnit = 71;
    std::int64_t count_ = 0;
    double cpu_ = 0.0;
    test::TempDir dir_;
    int files_ = 0;
};

TEST_F(Timers, ElapsedSecondsOfTheDay) {
    struct Case {
        const char* what;
        int day;
        double now;
        float t0;
        float want;
    };
    // After midnight the plain difference is negative: 5 - 86398 = -86393, and one day of 86400
    // added gives 7. Near 86400 neighbouring floats lie about 0.008 apart, hence the tolerance of
    // 0.01.
    const Case cases[] = {
        {"plain", 3, 3600.5, 0.0f, 3600.5f},
        {"difference", 0, 100.0, 40.0f, 60.0f},
        {"just after midnight", 12, 5.0, 86398.0f, 7.0f},
        {"start equals now", 1, 500.0, 500.0f, 0.0f},
        {"end of day", 7, 86399.99, 0.0f, 86399.99f},
    };
    for (const Case& c : cases) {
        at(c.day, c.now);
        EXPECT_NEAR(ELPSEC(c.t0), c.want, 0.01f) << c.what;
    }
}

TEST_F(Timers, CpuAndChannelTimesInWholeHundredths) {
    cpu_ = 12.349;
    EXPECT_NEAR(CPUTIM(0.0f), 12.34f, 1e-5f);
    EXPECT_NEAR(CPUTIM(2.5f), 9.84f, 1e-5f);
    // The start is cut to 2.50 as well: 12.34 - 2.509 would be 9.831.
    EXPECT_NEAR(CPUTIM(2.509f), 9.84f, 1e-5f);
    EXPECT_EQ(OTHTIM(0.0f), 0.0f);
    // The channel reading is 0, so the result is the negated start, cut toward zero; rounding down
    // would give -1.24.
    EXPECT_NEAR(OTHTIM(1.239f), -1.23f, 1e-5f);
}

TEST_F(Timers, SystemSourcesGiveSaneValues) {
    // Drops the sources SetUp installed, so real ones are read and just their range can be
    // checked.
    reset_base();
    const float t = ELPSEC(0.0f);
    EXPECT_GE(t, 0.0f);
    EXPECT_LT(t, 86400.0f);
    EXPECT_GE(CPUTIM(0.0f), 0.0f);
}

TEST_F(Timers, AccountingAcrossMidnightGivesPositiveDifference) {
    float clock = 0, cpu = 0, channel = 0;
    at(0, 86390.0);
    cpu_ = 1.0;
    TIMACC(clock, cpu, channel, 0);
    EXPECT_NEAR(clock, 86390.0f, 0.01f);
    EXPECT_NEAR(cpu, 1.0f, 1e-5f);
    EXPECT_EQ(channel, 0.0f);
    at(1, 10.0);
    cpu_ = 3.5;
    // Mode 1 turns the stored starts into differences: 86410 - 86390 = 20 and 3.5 - 1.0 = 2.5.
    TIMACC(clock, cpu, channel, 1);
    EXPECT_NEAR(clock, 20.0f, 0.01f);
    EXPECT_NEAR(cpu, 2.5f, 1e-5f);
    EXPECT_EQ(channel, 0.0f);
    // A later start carries the midnight passed: the reading lies on day 1.
    at(1, 20.0);
    TIMACC(clock, cpu, channel, 0);
    EXPECT_NEAR(clock, 86420.0f, 0.01f);
}

TEST_F(Timers, ModesZeroAndOnePrintNothing) {
    float clock = 0, cpu = 0, channel = 0;
    EXPECT_TRUE(report(clock, cpu, channel, 0).empty());
    EXPECT_TRUE(report(clock, cpu, channel, 1).empty());
}

TEST_F(Timers, Reports) {
    float clock = 0, cpu = 0, channel = 0;
    at(0, 3723.4);  // 01:02:03
    cpu_ = 1.5;
    EXPECT_EQ(report(clock, cpu, channel, 2),
              (std::vector<std::string>{"REAL-CLOCK TIME: 0 01:02:03", "TOTAL CAU TIME IN SECONDS    :     1.500",
                                        "TOTAL CHANNEL TIME IN SECONDS:     0.000"}));
    // The mode 2 call left its readings in the three variables, so mode 3 reports 3725.4 - 3723.4
    // = 2 and 2.25 - 1.5 = 0.75.
    at(0, 3725.4);
    cpu_ = 2.25;
    EXPECT_EQ(report(clock, cpu, channel, 3),
              (std::vector<std::string>{"TIME USED  (IN SECONDS)", " CAU TIME        :     0.750",
                                        " CHANNEL TIME    :     0.000", " REAL-CLOCK TIME :     2.000"}));
    // Given values, nothing measured.
    float c2 = 12.5f, p2 = 3.25f, h2 = 0.0f;
    EXPECT_EQ(report(c2, p2, h2, -1),
              (std::vector<std::string>{"TIME USED  (IN SECONDS)", " CAU TIME        :     3.250",
                                        " CHANNEL TIME    :     0.000", " REAL-CLOCK TIME :    12.500"}));
    EXPECT_EQ(c2, 12.5f);
    EXPECT_EQ(report(c2, p2, h2, -2),
              (std::vector<std::string>{"CPU Time:      3.25   Clock Time:     12.50   Channel Time:      0.00"}));
}

}  // namespace
}  // namespace brx
