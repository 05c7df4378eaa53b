// A device that carries local time: the carried time and offset field around
// daylight saving changes, announced and not, and UTC that never steps.

#include "common/text.h"
#include "decode/decoded_frame.h"
#include "tools/irigsim/device_clock.h"
#include "tools/irigsim/device_stream.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

int64_t Seconds(const std::string& timestamp) {
    const auto seconds = ParseUtcTimestamp(timestamp);
    EXPECT_TRUE(seconds.has_value()) << timestamp;
    return seconds.value_or(0);
}

// The carried time as seconds since 1970, read like UTC.
int64_t CarriedSeconds(const TUtcTime& t) {
    char newYear[32];
    std::snprintf(newYear, sizeof newYear, "%04d-01-01T00:00:00Z", t.Year);
    return Seconds(newYear) + (t.DayOfYear - 1) * 86400LL + t.Hour * 3600 + t.Minute * 60 +
           t.Second;
}

std::string Clock(const TUtcTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
    return text;
}

// What one frame of the run must carry.
struct Checkpoint {
    int64_t frame;
    std::string carried; // HH:MM:SS
    bool dst;
    int64_t offsetSeconds; // UTC = carried + offset
};

struct LocalTimeCase {
    const char* name;
    std::string start;
    int64_t frames;
    TControlFields control; // the standard-time offset, and DST at the start
    std::vector<TDstChange> changes;
    std::vector<int64_t> pendingFrames; // the frames with "DST pending"
    std::vector<Checkpoint> checkpoints;
};

const LocalTimeCase kCases[] = {
    {"standard time only: the carried time is UTC less the offset",
     "2024-01-15T12:00:00Z",
     2,
     {.OffsetHours = 5},
     {},
     {},
     {{0, "07:00:00", false, 5 * 3600}, {1, "07:00:01", false, 5 * 3600}}},
    {"into DST west of Greenwich: pending for the last 59 seconds, then an hour later",
     "2024-03-10T06:58:59Z",
     64,
     {.OffsetHours = 5},
     {{.AtUtc = Seconds("2024-03-10T07:00:00Z")}},
     {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
      42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60},
     {{1, "01:59:00", false, 5 * 3600},
      {2, "01:59:01", false, 5 * 3600},
      {60, "01:59:59", false, 5 * 3600},
      {61, "03:00:00", true, 4 * 3600},
      {63, "03:00:02", true, 4 * 3600}}},
    {"out of DST: the hour 01:00 comes twice, the offset tells them apart",
     "2024-11-03T05:59:59Z",
     2,
     {.Dst = true, .OffsetHours = 5},
     {{.AtUtc = Seconds("2024-11-03T06:00:00Z")}},
     {0},
     {{0, "01:59:59", true, 4 * 3600}, {1, "01:00:00", false, 5 * 3600}}},
    {"east of Greenwich: the negative offset grows by an hour",
     "2024-03-31T00:59:59Z",
     2,
     {.OffsetNegative = true, .OffsetHours = 1},
     {{.AtUtc = Seconds("2024-03-31T01:00:00Z")}},
     {0},
     {{0, "01:59:59", false, -3600}, {1, "03:00:00", true, -7200}}},
    {"a half-hour offset crosses zero",
     "2024-06-01T00:00:00Z",
     2,
     {.OffsetHalfHour = true},
     {{.AtUtc = Seconds("2024-06-01T00:00:01Z")}},
     {0},
     {{0, "23:30:00", false, 1800}, {1, "00:30:01", true, -1800}}},
    {"an unannounced change: no DST pending before it",
     "2024-03-10T06:59:58Z",
     3,
     {.OffsetHours = 5},
     {{.AtUtc = Seconds("2024-03-10T07:00:00Z"), .Announced = false}},
     {},
     {{1, "01:59:59", false, 5 * 3600}, {2, "03:00:00", true, 4 * 3600}}},
};

TEST(TLocalTime, CarriedTimeOffsetAndDstAroundChanges) {
    for (const LocalTimeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TDeviceClock clock(c.control, {.LocalTime = {.Enabled = true, .Changes = c.changes}});
        const int64_t start = Seconds(c.start);
        std::vector<TPlannedFrame> frames;
        std::vector<int64_t> pending;
        for (int64_t n = 0; n < c.frames; ++n) {
            frames.push_back(clock.Plan(n, start + n));
            const TPlannedFrame& frame = frames.back();
            // UTC = carried time + offset runs on second by second.
            EXPECT_EQ(CarriedSeconds(frame.Time) + OffsetSeconds(frame.Control), start + n) << n;
            if (frame.Control.DstPending) {
                pending.push_back(n);
            }
        }
        EXPECT_EQ(pending, c.pendingFrames);
        for (const Checkpoint& point : c.checkpoints) {
            SCOPED_TRACE(point.frame);
            const TPlannedFrame& frame = frames[static_cast<size_t>(point.frame)];
            EXPECT_EQ(Clock(frame.Time), point.carried);
            EXPECT_EQ(frame.Control.Dst, point.dst);
            EXPECT_EQ(OffsetSeconds(frame.Control), point.offsetSeconds);
        }
    }
}

TEST(TLocalTime, TheFrameBitsCarryTheLocalFields) {
    // One second before a change into DST at a -3.5 hour standard offset.
    TDeviceStream stream(
        {.OffsetNegative = true, .OffsetHours = 3, .OffsetHalfHour = true}, {},
        {.LocalTime = {.Enabled = true, .Changes = {{.AtUtc = Seconds("2024-10-06T00:00:00Z")}}}});
    const int64_t start = Seconds("2024-10-05T23:59:59Z");
    const TDecodedFrame before = DecodeFrame(FromLatin1(stream.Next(start).FrameText));
    const TDecodedFrame after = DecodeFrame(FromLatin1(stream.Next(start + 1).FrameText));
    // 23:59:59 UTC is 03:29:59 local on the next day; then 04:30:00.
    EXPECT_EQ(before.Day, 280);
    EXPECT_EQ(before.Hours * 3600 + before.Minutes * 60 + before.Seconds, 3 * 3600 + 29 * 60 + 59);
    EXPECT_EQ(before.SBS, 3 * 3600 + 29 * 60 + 59);
    EXPECT_EQ(before.DSP, 1);
    EXPECT_EQ(before.DST, 0);
    EXPECT_EQ(before.TZS, 1);
    EXPECT_EQ(before.TZOffset, 3);
    EXPECT_EQ(before.TZ30M, 1);
    EXPECT_EQ(after.Hours * 3600 + after.Minutes * 60 + after.Seconds, 4 * 3600 + 30 * 60);
    EXPECT_EQ(after.DSP, 0);
    EXPECT_EQ(after.DST, 1);
    EXPECT_EQ(after.TZS, 1);
    EXPECT_EQ(after.TZOffset, 4);
    EXPECT_EQ(after.TZ30M, 1);
}

TEST(TLocalTime, TheLeapSecondComesAtTheUtcDayEndInLocalTime) {
    TDeviceClock clock({.OffsetHours = 5},
                       {.InsertLeapSecond = true, .LocalTime = {.Enabled = true}});
    const int64_t start = Seconds("2016-12-31T23:59:59Z");
    std::vector<std::string> times;
    for (int64_t n = 0; n < 3; ++n) {
        times.push_back(Clock(clock.Plan(n, start + n).Time));
    }
    EXPECT_EQ(times, (std::vector<std::string>{"18:59:59", "18:59:60", "19:00:00"}));
}

} // namespace
