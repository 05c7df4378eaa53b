// The simulated device's clock: which frames go out, the time they carry around
// jumps and an inserted leap second, and the fields that change during a run.

#include "tools/irigsim/device_clock.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int64_t Seconds(const char* timestamp) {
    const auto seconds = ParseUtcTimestamp(timestamp);
    EXPECT_TRUE(seconds.has_value()) << timestamp;
    return seconds.value_or(0);
}

// "YYYY/DDD HH:MM:SS" of a carried time.
std::string Text(const TUtcTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%03d %02d:%02d:%02d", t.Year, t.DayOfYear, t.Hour,
                  t.Minute, t.Second);
    return text;
}

struct PlannedRun {
    std::vector<std::string> times;
    std::vector<int64_t> unsent;  // frame numbers
    std::vector<int64_t> pending; // frame numbers with leap second pending
    std::vector<int64_t> badBcd;  // frame numbers with a bad BCD seconds field
    std::vector<int> qualities;   // of every frame
};

// `count` frames a second apart from `start`, as a run with --start plans them.
PlannedRun Plan(const TDeviceFaults& faults, const char* start, int64_t count,
                const TControlFields& control = {}) {
    TDeviceClock clock(control, faults);
    PlannedRun run;
    for (int64_t n = 0; n < count; ++n) {
        const TPlannedFrame frame = clock.Plan(n, Seconds(start) + n);
        run.times.push_back(Text(frame.Time));
        if (!frame.Sent) {
            run.unsent.push_back(n);
        }
        if (frame.Control.LeapSecondPending) {
            run.pending.push_back(n);
        }
        if (frame.Encoding.BadSecondsBcd) {
            run.badBcd.push_back(n);
        }
        run.qualities.push_back(frame.Control.TimeQuality);
    }
    return run;
}

using Frames = std::vector<int64_t>;
using Times = std::vector<std::string>;

TEST(TDeviceClock, WithoutFaultsEveryFrameCarriesItsClockSecond) {
    const PlannedRun run = Plan({}, "2024-12-31T23:59:59Z", 2, {.TimeQuality = 6});
    EXPECT_EQ(run.times, (Times{"2024/366 23:59:59", "2025/001 00:00:00"}));
    EXPECT_TRUE(run.unsent.empty());
    EXPECT_TRUE(run.pending.empty());
    EXPECT_TRUE(run.badBcd.empty());
    EXPECT_EQ(run.qualities, (std::vector<int>{6, 6}));
}

TEST(TDeviceClock, EveryNthFrameRulesCountFromTheFirstFrame) {
    const PlannedRun run = Plan({.SkipEvery = 4, .BadBcd = true}, "2024-01-01T00:00:00Z", 21);
    EXPECT_EQ(run.unsent, (Frames{3, 7, 11, 15, 19}));
    EXPECT_EQ(run.badBcd, (Frames{9, 19}));
    // A skipped second still passes.
    EXPECT_EQ(run.times[4], "2024/001 00:00:04");
}

TEST(TDeviceClock, TheLeapSecondEndsTheFirstFramesDay) {
    // A run that starts at midnight gets its leap second a whole day later.
    TDeviceClock clock({}, {.InsertLeapSecond = true});
    const int64_t midnight = Seconds("2016-12-31T00:00:00Z");
    const auto at = [&](int64_t n) {
        return clock.Plan(n, midnight + n);
    };
    EXPECT_EQ(Text(at(0).Time), "2016/366 00:00:00");
    EXPECT_FALSE(at(0).Control.LeapSecondPending);
    EXPECT_FALSE(at(86340).Control.LeapSecondPending); // 23:59:00
    EXPECT_TRUE(at(86341).Control.LeapSecondPending);  // 23:59:01
    EXPECT_EQ(Text(at(86399).Time), "2016/366 23:59:59");
    EXPECT_TRUE(at(86399).Control.LeapSecondPending);
    EXPECT_EQ(Text(at(86400).Time), "2016/366 23:59:60");
    EXPECT_FALSE(at(86400).Control.LeapSecondPending);
    EXPECT_EQ(Text(at(86401).Time), "2017/001 00:00:00");
    // Only one leap second: the next day ends as usual, one second behind the clock.
    EXPECT_EQ(Text(at(2 * 86400).Time), "2017/001 23:59:59");
    EXPECT_EQ(Text(at(2 * 86400 + 1).Time), "2017/002 00:00:00");
    EXPECT_FALSE(at(2 * 86400).Control.LeapSecondPending);
}

TEST(TDeviceClock, LeapSecondAtTheEndOfAnyDayAndBefore1970) {
    EXPECT_EQ(Plan({.InsertLeapSecond = true}, "2015-06-30T23:59:59Z", 3).times,
              (Times{"2015/181 23:59:59", "2015/181 23:59:60", "2015/182 00:00:00"}));
    EXPECT_EQ(Plan({.InsertLeapSecond = true}, "1969-12-31T23:59:59Z", 3).times,
              (Times{"1969/365 23:59:59", "1969/365 23:59:60", "1970/001 00:00:00"}));
    // --leap-pending keeps the bit in every frame.
    EXPECT_EQ(
        Plan({.InsertLeapSecond = true}, "2015-06-30T23:59:59Z", 3, {.LeapSecondPending = true})
            .pending,
        (Frames{0, 1, 2}));
}

TEST(TDeviceClock, JumpsMoveTheTimeFromTheirFrameOn) {
    EXPECT_EQ(Plan({.Jumps = {{.Seconds = -3, .AtFrame = 2}}}, "2024-03-01T00:00:00Z", 4).times,
              (Times{"2024/061 00:00:00", "2024/061 00:00:01", "2024/060 23:59:59",
                     "2024/061 00:00:00"}));
    // Two jumps at one frame add up.
    EXPECT_EQ(Plan({.Jumps = {{.Seconds = 10, .AtFrame = 1}, {.Seconds = 50, .AtFrame = 1}}},
                   "2024-03-01T00:00:00Z", 2)
                  .times,
              (Times{"2024/061 00:00:00", "2024/061 00:01:01"}));
}

TEST(TDeviceClock, AJumpLandsOnTheLeapSecondOrSkipsIt) {
    // The leap second belongs to the device's count of seconds: a jump onto the day
    // end carries 23:59:60; a jump past it carries the times after the leap second.
    EXPECT_EQ(Plan({.Jumps = {{.Seconds = 58, .AtFrame = 1}}, .InsertLeapSecond = true},
                   "2016-12-31T23:59:01Z", 3)
                  .times,
              (Times{"2016/366 23:59:01", "2016/366 23:59:60", "2017/001 00:00:00"}));
    const PlannedRun beyond =
        Plan({.Jumps = {{.Seconds = 3600, .AtFrame = 1}}, .InsertLeapSecond = true},
             "2016-12-31T23:59:58Z", 2);
    EXPECT_EQ(beyond.times, (Times{"2016/366 23:59:58", "2017/001 00:59:58"}));
    EXPECT_EQ(beyond.pending, (Frames{0}));
}

TEST(TDeviceClock, QualityTimelineHoldsEachStepUntilTheNext) {
    EXPECT_EQ(Plan({.QualityTimeline = {{.AtSecond = 1, .Quality = 4},
                                        {.AtSecond = 3, .Quality = 0},
                                        {.AtSecond = 4, .Quality = 11}}},
                   "2024-01-01T00:00:00Z", 6, {.TimeQuality = 7})
                  .qualities,
              (std::vector<int>{7, 4, 4, 0, 11, 11}));
}

} // namespace
