// Arrival times made from the frames' own times, for logs that keep none.

#include "tools/irigcheck/offline_arrival.h"
#include "tools/irigsim/utc_time.h"

#include <gtest/gtest.h>

namespace {

TUtcSecond At(std::string_view time, bool leapSecond = false) {
    return {ParseUtcTimestamp(time).value_or(0), leapSecond};
}

TEST(ClockSecondsBetween, CountsAsTheDeviceClockCounts) {
    const int64_t century = ParseUtcTimestamp("2099-12-31T23:59:59Z").value_or(0) -
                            ParseUtcTimestamp("2000-01-01T00:00:00Z").value_or(0);
    const struct {
        const char* name;
        TUtcSecond from;
        LeapAnnounced leap;
        TUtcSecond to;
        int64_t seconds;
    } cases[] = {
        {"next second", At("2024-06-30T12:00:00Z"), LeapAnnounced::None, At("2024-06-30T12:00:01Z"),
         1},
        {"five seconds on", At("2024-06-30T12:00:00Z"), LeapAnnounced::None,
         At("2024-06-30T12:00:05Z"), 5},
        {"a century on", At("2000-01-01T00:00:00Z"), LeapAnnounced::None,
         At("2099-12-31T23:59:59Z"), century},
        {"into an announced leap second", At("2016-12-31T23:59:59Z"), LeapAnnounced::Insertion,
         At("2016-12-31T23:59:59Z", true), 1},
        {"over an announced leap second", At("2016-12-31T23:59:59Z"), LeapAnnounced::Insertion,
         At("2017-01-01T00:00:00Z"), 2},
        {"further over it", At("2016-12-31T23:59:58Z"), LeapAnnounced::Insertion,
         At("2017-01-01T00:00:01Z"), 4},
        {"out of the leap second", At("2016-12-31T23:59:59Z", true), LeapAnnounced::None,
         At("2017-01-01T00:00:00Z"), 1},
        {"over a deleted second", At("2016-12-31T23:59:58Z"), LeapAnnounced::Deletion,
         At("2017-01-01T00:00:00Z"), 1},
        {"before a deleted second", At("2016-12-31T23:59:57Z"), LeapAnnounced::Deletion,
         At("2016-12-31T23:59:58Z"), 1},
        // Steps the clock cannot make forward count as the next second.
        {"a leap second nobody announced", At("2016-12-31T23:59:59Z"), LeapAnnounced::None,
         At("2016-12-31T23:59:59Z", true), 1},
        {"a deleted second that is there", At("2016-12-31T23:59:58Z"), LeapAnnounced::Deletion,
         At("2016-12-31T23:59:59Z"), 1},
        {"backwards", At("2024-06-30T12:00:05Z"), LeapAnnounced::None, At("2024-06-30T12:00:00Z"),
         1},
        {"the same second again", At("2024-06-30T12:00:05Z"), LeapAnnounced::None,
         At("2024-06-30T12:00:05Z"), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockSecondsBetween(c.from, c.leap, c.to), c.seconds) << c.name;
    }
}

TEST(OfflineArrivals, FramesWithATimeArriveAsTheirClockCounts) {
    TOfflineArrivals arrivals;
    const auto first = arrivals.Next(At("2024-06-30T12:00:00Z"), LeapAnnounced::None);
    const auto undated = arrivals.Next(std::nullopt, LeapAnnounced::None);
    const auto third = arrivals.Next(At("2024-06-30T12:00:03Z"), LeapAnnounced::None);
    const auto back = arrivals.Next(At("2024-06-30T11:00:00Z"), LeapAnnounced::None);
    EXPECT_EQ(third.time.monotonicNs - first.time.monotonicNs, 3 * NanosPerSecond);
    EXPECT_EQ(back.time.monotonicNs - third.time.monotonicNs, NanosPerSecond);
    // The real-time clock reads the frame's time: PC - IRIG comes out as zero.
    EXPECT_EQ(third.time.realtimeNs, At("2024-06-30T12:00:03Z").unixSeconds * NanosPerSecond);
    EXPECT_EQ(undated.time.realtimeNs, first.time.realtimeNs + NanosPerSecond);
    EXPECT_FALSE(first.restartContinuity || undated.restartContinuity || third.restartContinuity ||
                 back.restartContinuity);
}

// A log whose years leap between 2000 and 2099 frame after frame adds up a
// century a frame; the monotonic clock starts again before it overflows.
TEST(OfflineArrivals, CenturiesOfStepsStayInRange) {
    TOfflineArrivals arrivals;
    int restarts = 0;
    int64_t previous = 0;
    for (int i = 0; i < 20; ++i) {
        const auto early = arrivals.Next(At("2000-01-01T00:00:00Z"), LeapAnnounced::None);
        const auto late = arrivals.Next(At("2099-12-31T23:59:59Z"), LeapAnnounced::None);
        for (const auto& arrival : {early, late}) {
            EXPECT_GE(arrival.time.monotonicNs, 0);
            if (arrival.restartContinuity) {
                ++restarts;
                EXPECT_EQ(arrival.time.monotonicNs, 0);
            } else {
                EXPECT_GE(arrival.time.monotonicNs, previous);
            }
            previous = arrival.time.monotonicNs;
        }
    }
    EXPECT_GE(restarts, 2);
}

} // namespace
