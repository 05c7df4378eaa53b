// Arrival times for the frames of raw logs: the health log's when it is
// there, else made from the frames' own times.

#include "common/text.h"
#include "health/health_record.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "tools/irigcheck/offline_arrival.h"
#include "tools/irigsim/utc_time.h"

#include <gtest/gtest.h>

namespace {

TUtcSecond At(std::string_view time) {
    return {ParseUtcTimestamp(time).value_or(0), false};
}

TEST(ParseIsoUtcMillis, ReadsTheHealthLogsTimes) {
    EXPECT_EQ(ParseIsoUtcMillis("2026-12-16T07:13:42.123Z"),
              At("2026-12-16T07:13:42Z").UnixSeconds * NanosPerSecond + 123'000'000);
    // The PC's clock, a POSIX clock, never reads second 60.
    for (const char* bad :
         {"", "2026-12-16T07:13:42Z", "2026-13-16T07:13:42.123Z", "2016-12-31T23:59:60.500Z",
          "2026-02-30T07:13:42.123Z", "2026-12-16 07:13:42.123Z", "2026-12-16T07:1x:42.123Z"}) {
        EXPECT_EQ(ParseIsoUtcMillis(bad), std::nullopt) << bad;
    }
}

// Without a health log a step the device's clock counts forward is a gap when
// the raw log can hold it (an hour plus the overlap), else one second a frame,
// so that the health monitor finds a jump.
TEST(OfflineArrivals, FromTheFramesOwnTimes) {
    TOfflineArrivals arrivals(2);
    arrivals.BeginFile("no-such-dir/first.txt");
    const auto a = arrivals.Next(At("2024-06-30T12:00:00Z"), ELeapAnnounced::None);
    const auto undated = arrivals.Next(std::nullopt, ELeapAnnounced::None);
    const auto gap = arrivals.Next(At("2024-06-30T12:00:03Z"), ELeapAnnounced::None);
    const auto back = arrivals.Next(At("2024-06-30T11:00:00Z"), ELeapAnnounced::None);
    const auto hour = arrivals.Next(At("2024-06-30T12:01:01Z"), ELeapAnnounced::None);
    const auto tooFar = arrivals.Next(At("2024-06-30T13:04:00Z"), ELeapAnnounced::None);
    EXPECT_EQ(gap.Time.MonotonicNs - a.Time.MonotonicNs, 3 * NanosPerSecond);
    EXPECT_EQ(back.Time.MonotonicNs - gap.Time.MonotonicNs, NanosPerSecond);
    // 12:00:03 to 12:01:01 is 3,661 seconds from 11:00:00, within an hour and two minutes.
    EXPECT_EQ(hour.Time.MonotonicNs - back.Time.MonotonicNs, 3661 * NanosPerSecond);
    EXPECT_EQ(tooFar.Time.MonotonicNs - hour.Time.MonotonicNs, NanosPerSecond);
    // PC - IRIG comes out as zero: a raw log cannot tell it.
    EXPECT_EQ(gap.Time.RealtimeNs, At("2024-06-30T12:00:03Z").UnixSeconds * NanosPerSecond);
    EXPECT_EQ(undated.Time.RealtimeNs, a.Time.RealtimeNs + NanosPerSecond);
    for (const auto& arrival : {a, undated, gap, back, hour, tooFar}) {
        EXPECT_FALSE(arrival.RestartRun || arrival.Measured);
    }

    // The next raw log may begin any time later.
    arrivals.BeginFile("no-such-dir/second.txt");
    const auto nextDay = arrivals.Next(At("2024-07-01T13:04:00Z"), ELeapAnnounced::None);
    EXPECT_EQ(nextDay.Time.MonotonicNs - tooFar.Time.MonotonicNs, 86400 * NanosPerSecond);
}

// A frame that carries the time before it again, then the clock's own time:
// one stray frame, on time around it, as the live program finds it.
TEST(OfflineArrivals, AStrayFrameThenTheRunAgain) {
    TOfflineArrivals arrivals(2);
    arrivals.BeginFile("no-such-dir/log.txt");
    const auto a = arrivals.Next(At("2024-06-30T12:00:00Z"), ELeapAnnounced::None);
    const auto stray = arrivals.Next(At("2024-06-30T12:00:00Z"), ELeapAnnounced::None);
    const auto back = arrivals.Next(At("2024-06-30T12:00:02Z"), ELeapAnnounced::None);
    const auto on = arrivals.Next(At("2024-06-30T12:00:03Z"), ELeapAnnounced::None);
    EXPECT_EQ(stray.Time.MonotonicNs - a.Time.MonotonicNs, NanosPerSecond);
    EXPECT_EQ(back.Time.MonotonicNs - a.Time.MonotonicNs, 2 * NanosPerSecond);
    EXPECT_EQ(on.Time.MonotonicNs - a.Time.MonotonicNs, 3 * NanosPerSecond);
}

TEST(OfflineArrivals, FromTheHealthLogBesideTheRawLog) {
    TempDir dir;
    WriteFile(
        dir / "log.health.csv",
        "PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,Failed Checks,Missing Frames,"
        "Arrival,PC-IRIG Frames,Offset Sign Seen,Uptime (ms)\r\n"
        "2024-06-30T12:00:01.020Z,2024-06-30T12:00:00.000Z,1020.000,0,0,,0,first,0,,7020\r\n"
        "2024-06-30T12:00:05.000Z,2024-06-30T12:00:01.000Z,4000.000,0,0,,0,shared,0,,11000\r\n"
        "2024-06-30T12:00:05.000Z,2024-06-30T12:00:02.000Z,3000.000,0,0,,0,shared,0,\r\n");
    TOfflineArrivals arrivals(2);
    arrivals.BeginFile(dir / "log.txt");
    EXPECT_EQ(arrivals.MeasuredFiles(), 1u);
    const auto first = arrivals.Next(At("2024-06-30T12:00:00Z"), ELeapAnnounced::None);
    const auto second = arrivals.Next(At("2024-06-30T12:00:01Z"), ELeapAnnounced::None);
    const auto third = arrivals.Next(At("2024-06-30T12:00:02Z"), ELeapAnnounced::None);
    EXPECT_TRUE(first.Measured && first.RestartRun);
    EXPECT_EQ(first.Time.RealtimeNs,
              At("2024-06-30T12:00:01Z").UnixSeconds * NanosPerSecond + 20'000'000);
    EXPECT_TRUE(second.Measured && second.Time.SharedRead && !second.RestartRun);
    EXPECT_EQ(second.Time.MonotonicNs, 11'000'000'000);
    // A log of an earlier version keeps only the PC's time.
    EXPECT_EQ(third.Time.MonotonicNs, At("2024-06-30T12:00:05Z").UnixSeconds * NanosPerSecond);
    // The health log ends before the raw log: the frames' own times take over,
    // on a clock of their own, so a new run begins.
    const auto fourth = arrivals.Next(At("2024-06-30T12:00:03Z"), ELeapAnnounced::None);
    EXPECT_TRUE(third.Measured);
    EXPECT_FALSE(fourth.Measured);
    EXPECT_TRUE(fourth.RestartRun);
}

// An audio input's health log keeps PC - IRIG to the tenth of a microsecond:
// the arrival is the frame's time plus that, at its on-time mark. A frame
// without a trusted time has the PC Time column's milliseconds.
TEST(OfflineArrivals, FromTheHealthLogOfAnAudioInput) {
    TempDir dir;
    WriteFile(
        dir / "log.health.csv",
        ToLatin1(HealthLogHeader(true)) +
            "\r\n"
            "2024-06-30T12:00:00.012Z,2024-06-30T12:00:00.000Z,0.012,0,0,,0,,1,,7000,12.3\r\n"
            "2024-06-30T12:00:00.999Z,2024-06-30T12:00:01.000Z,-0.003,0,0,,0,,2,,7999,-2.5\r\n"
            "2024-06-30T12:00:02.000Z,,,0,0,shape,0,,2,,9000,\r\n");
    TOfflineArrivals arrivals(2);
    arrivals.BeginFile(dir / "log.txt", true);
    EXPECT_TRUE(arrivals.RecordAhead());
    EXPECT_TRUE(arrivals.RecordAhead()); // a look ahead takes no record
    const auto a = arrivals.Next(At("2024-06-30T12:00:00Z"), ELeapAnnounced::None);
    const auto b = arrivals.Next(At("2024-06-30T12:00:01Z"), ELeapAnnounced::None);
    const auto cut = arrivals.Next(std::nullopt, ELeapAnnounced::None);
    EXPECT_FALSE(arrivals.RecordAhead());
    EXPECT_EQ(a.Time.RealtimeNs, At("2024-06-30T12:00:00Z").UnixSeconds * NanosPerSecond + 12'300);
    EXPECT_EQ(b.Time.RealtimeNs, At("2024-06-30T12:00:01Z").UnixSeconds * NanosPerSecond - 2'500);
    EXPECT_EQ(cut.Time.RealtimeNs, At("2024-06-30T12:00:02Z").UnixSeconds * NanosPerSecond);
    EXPECT_EQ(b.Time.MonotonicNs, 7'999'000'000);
    for (const auto& arrival : {a, b, cut}) {
        EXPECT_TRUE(arrival.Measured && arrival.Time.OnTimeMark);
        EXPECT_FALSE(arrival.Time.SharedRead || arrival.RestartRun);
    }
}

// A log whose years leap between 2000 and 2099 across logs adds up a century
// a frame; the arrival clock starts a new run before it overflows.
TEST(OfflineArrivals, CenturiesOfStepsStayInRange) {
    TOfflineArrivals arrivals(2);
    int restarts = 0;
    for (int i = 0; i < 20; ++i) {
        arrivals.BeginFile("early.txt");
        const auto early = arrivals.Next(At("2000-01-01T00:00:00Z"), ELeapAnnounced::None);
        arrivals.BeginFile("late.txt");
        const auto late = arrivals.Next(At("2099-12-31T23:59:59Z"), ELeapAnnounced::None);
        for (const auto& arrival : {early, late}) {
            EXPECT_GE(arrival.Time.MonotonicNs, 0);
            restarts += arrival.RestartRun ? 1 : 0;
        }
    }
    EXPECT_GE(restarts, 2);
}

} // namespace
