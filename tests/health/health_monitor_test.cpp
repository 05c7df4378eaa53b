/*
 * Feeds built or damaged time code frames to the health monitor and checks the verdict on each
 * one. The texts come from BuildFrame after small helpers have set the fields, and they reach the
 * monitor either through TMonitorFeed, which keeps the arrival clock, or straight through Check
 * where a test must choose the arrival itself. A monitor remembers earlier frames, so the order of
 * sends within a test matters, and independent table rows start with a new monitor. The remaining
 * tests call FrameUtcTime and TOffsetWindow without a monitor.
 */
#include "decode/worked_frame.h"
#include "frame_fields.h"
#include "health/frame_time.h"
#include "monitor_feed.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Lsp alone announces an inserted second. The fields are taken by value, so a caller can wrap the
// same base frame in several ways.
TFrameFields Pending(TFrameFields fields) {
    fields.Lsp = true;
    return fields;
}
// With Ls set as well, the announced second is a deleted one: the run below goes from 23:59:58
// straight to 00:00:00 and expects no failed check.
TFrameFields Deleting(TFrameFields fields) {
    fields.Lsp = true;
    fields.Ls = true;
    return fields;
}
// Hour and minute stay at those of the last ordinary second, so 23:59:59 becomes 23:59:60 and the
// SBS that BuildFrame derives is 82800 + 3540 + 60 = 86400. Passing false for `pending` gives the
// frame of a device that drops its announcement during the leap second itself.
TFrameFields LeapSecond(TFrameFields fields, bool pending = true) {
    fields.Second = 60;
    fields.Lsp = pending;
    return fields;
}

// Eastern time: UTC = frame time + 5 h in winter, + 4 h in summer.
TFrameFields Eastern(int hour, int minute, int second, bool dst, bool dsp) {
    // Day 67 of 2026 is March 8. The offset follows `dst`, which keeps UTC continuous over the
    // change: 01:59:59 + 5 h is 06:59:59, and 03:00:00 + 4 h is 07:00:00.
    return {.Year = 26,
            .Day = 67,
            .Hour = hour,
            .Minute = minute,
            .Second = second,
            .Dsp = dsp,
            .Dst = dst,
            .TzOffset = dst ? 4 : 5};
}

// One frame of a run and the verdict expected for it. `failed` holds the names of the failed
// checks joined by semicolons and is empty when none fails.
struct TStep {
    std::u16string text;
    // Time since the previous frame's arrival, not since the start of the run.
    int64_t afterMs;
    std::string failed;
    int64_t missing = 0;
    int64_t jump = 0;
};

// Shorthand for a step that expects neither missing frames nor a jump; rows that expect one spell
// out the TStep. The argument order differs from the struct's: here `failed` comes before
// `afterMs`.
TStep Frame(const TFrameFields& fields, std::string failed = "", int64_t afterMs = 1000) {
    return {BuildFrame(fields), afterMs, std::move(failed)};
}

TEST(HealthMonitor, SequencesOfFrames) {
    // A jump is the frame's time minus the time expected. If an announced leap second is not
    // inserted, 23:59:60 was due and 00:00:00 came, so the jump is 1; a repeated second gives -1.
    // The frame after a jump is judged against the new time, which is why those runs end without a
    // further failure.
    const struct {
        const char* what;
        // Missing frames need arrival and frame time to agree: 3 s later on both clocks means 2
        // frames were lost. Over an inserted leap second, 23:59:58 to 00:00:00 also takes 3 s. A
        // garbled frame accounts for its own second, so nothing is missing after it. In the
        // daylight saving runs UTC stays continuous, hence a wrong announcement and no jump; with
        // the flag changed but the offset left at 5 h, UTC moves on by 3600 s too many and it is a
        // jump.
        std::vector<TStep> steps;
    } runs[] = {
        {"minute end",
         {Frame(FrameAt("2026-03-01T12:34:58Z")), Frame(FrameAt("2026-03-01T12:34:59Z")),
          Frame(FrameAt("2026-03-01T12:35:00Z"))}},
        {"day end",
         {Frame(FrameAt("2026-04-30T23:59:59Z")), Frame(FrameAt("2026-05-01T00:00:00Z"))}},
        {"year end",
         {Frame(FrameAt("2026-12-31T23:59:58Z")), Frame(FrameAt("2026-12-31T23:59:59Z")),
          Frame(FrameAt("2027-01-01T00:00:00Z")), Frame(FrameAt("2027-01-01T00:00:01Z"))}},
        {"end of a leap year",
         {Frame(FrameAt("2028-12-31T23:59:59Z")), Frame(FrameAt("2029-01-01T00:00:00Z"))}},
        {"leap second inserted",
         {Frame(Pending(FrameAt("2016-12-31T23:59:58Z"))),
          Frame(Pending(FrameAt("2016-12-31T23:59:59Z"))),
          Frame(LeapSecond(FrameAt("2016-12-31T23:59:59Z"))),
          Frame(FrameAt("2017-01-01T00:00:00Z")), Frame(FrameAt("2017-01-01T00:00:01Z"))}},
        {"leap second inserted, pending flag cleared during it",
         {Frame(Pending(FrameAt("2016-06-30T23:59:59Z"))),
          Frame(LeapSecond(FrameAt("2016-06-30T23:59:59Z"), false)),
          Frame(FrameAt("2016-07-01T00:00:00Z"))}},
        {"announced leap second not inserted",
         {Frame(Pending(FrameAt("2016-12-31T23:59:59Z"))),
          {BuildFrame(FrameAt("2017-01-01T00:00:00Z")), 1000, "jump", 0, 1}}},
        {"leap second inserted without announcement",
         {Frame(FrameAt("2016-12-31T23:59:59Z")),
          {BuildFrame(LeapSecond(FrameAt("2016-12-31T23:59:59Z"), false)), 1000, "jump", 0, -1},
          Frame(FrameAt("2017-01-01T00:00:00Z"))}},
        {"leap second deleted",
         {Frame(Deleting(FrameAt("2026-06-30T23:59:57Z"))),
          Frame(Deleting(FrameAt("2026-06-30T23:59:58Z"))),
          Frame(FrameAt("2026-07-01T00:00:00Z"))}},
        {"leap second on a day that has none",
         {Frame(Pending(FrameAt("2026-03-31T23:59:59Z")), "announcement"),
          Frame(LeapSecond(FrameAt("2026-03-31T23:59:59Z")), "announcement"),
          Frame(FrameAt("2026-04-01T00:00:00Z"))}},
        {"leap second announced before the last minute",
         {Frame(Pending(FrameAt("2016-12-31T23:58:59Z")), "announcement"),
          Frame(Pending(FrameAt("2016-12-31T23:59:00Z")))}},
        {"frames lost",
         {Frame(FrameAt("2026-03-01T12:00:00Z")),
          {BuildFrame(FrameAt("2026-03-01T12:00:03Z")), 3000, "", 2},
          Frame(FrameAt("2026-03-01T12:00:04Z"))}},
        {"frames lost over a leap second",
         {Frame(Pending(FrameAt("2016-12-31T23:59:58Z"))),
          {BuildFrame(FrameAt("2017-01-01T00:00:00Z")), 3000, "", 2}}},
        {"a step forward by an hour",
         {Frame(FrameAt("2026-03-01T12:00:00Z")),
          {BuildFrame(FrameAt("2026-03-01T13:00:01Z")), 1000, "jump", 0, 3600},
          Frame(FrameAt("2026-03-01T13:00:02Z"))}},
        {"a second repeated",
         {Frame(FrameAt("2026-03-01T12:00:05Z")),
          {BuildFrame(FrameAt("2026-03-01T12:00:05Z")), 1000, "jump", 0, -1},
          Frame(FrameAt("2026-03-01T12:00:06Z"))}},
        {"a garbled frame in between is not lost",
         {Frame(FrameAt("2026-03-01T12:00:00Z")),
          {BuildFrame(FrameAt("2026-03-01T12:00:01Z")).substr(0, 50), 1000, "shape"},
          Frame(FrameAt("2026-03-01T12:00:02Z"))}},
        {"both marker placements in one run",
         {Frame(FrameAt("2026-03-01T12:00:00Z")),
          {WithReferenceMarkerFirst(BuildFrame(FrameAt("2026-03-01T12:00:01Z"))), 1000, ""},
          Frame(FrameAt("2026-03-01T12:00:02Z"))}},
        {"daylight saving starts at a minute end after the announcement",
         {Frame(Eastern(1, 59, 58, false, true)), Frame(Eastern(1, 59, 59, false, true)),
          Frame(Eastern(3, 0, 0, true, false)), Frame(Eastern(3, 0, 1, true, false))}},
        {"daylight saving ends at a minute end after the announcement",
         {Frame(Eastern(1, 59, 59, true, true)), Frame(Eastern(1, 0, 0, false, false))}},
        {"daylight saving starts without announcement",
         {Frame(Eastern(1, 59, 59, false, false)),
          Frame(Eastern(3, 0, 0, true, false), "announcement")}},
        {"daylight saving starts within a minute",
         {Frame(Eastern(1, 59, 29, false, true)),
          Frame(Eastern(2, 59, 30, true, false), "announcement")}},
        {"daylight saving flag without a new offset is a step",
         {Frame(Eastern(1, 59, 59, false, true)),
          {BuildFrame(
               Changed(Eastern(3, 0, 0, true, false), [](TFrameFields& s) { s.TzOffset = 5; })),
           1000, "jump", 0, 3600}}},
    };
    for (const auto& run : runs) {
        // A new feed for each run, or its first frame would be compared with the last one of the
        // run before.
        TMonitorFeed feed;
        // Counts from zero and is there to name the step in a failure message.
        int index = 0;
        for (const TStep& step : run.steps) {
            const THealthVerdict verdict = feed.Send(step.text, step.afterMs);
            EXPECT_EQ(FailedNames(verdict), step.failed) << run.what << ", frame " << index;
            EXPECT_EQ(verdict.MissingBefore, step.missing) << run.what << ", frame " << index;
            EXPECT_EQ(verdict.JumpSeconds, step.jump) << run.what << ", frame " << index;
            ++index;
        }
    }
}

TEST(HealthMonitor, EachFrameCheckFlagsItsFault) {
    // Each row damages one thing, so that a single check answers for it. The bad seconds digit is
    // the exception: without a readable second the SBS has nothing to agree with, and both checks
    // fail.
    const struct {
        const char* what;
        std::u16string text;
        std::string failed;
        // Whether a UTC time can still be had. A wrong parity bit, a stray one in an unassigned
        // bit or a wrong SBS leaves the time readable; hour 24, a non-decimal digit or a broken
        // shape does not.
        bool dated;
    } cases[] = {
        {"worked example", WorkedFrameText, "", true},
        {"reference marker first", WithReferenceMarkerFirst(WorkedFrameText), "", true},
        {"lower-case markers",
         [] {
             // The lambda is called on the spot, so the row holds an altered copy and the shared
             // example text stays as it is.
             std::u16string t = WorkedFrameText;
             for (char16_t& c : t) {
                 // Swaps the markers' case and leaves the digits alone, which shows that the shape
                 // check tells M from m.
                 c = c == u'M' ? u'm' : c;
             }
             return t;
         }(),
         "shape", false},
        {"empty", u"", "shape", false},
        {"odd parity", BuildFrame({.Hour = 3, .OddParity = true}), "parity", true},
        {"unassigned bit set", BuildFrame({.ExtraOnes = {44}}), "bcd", true},
        {"hours 24", BuildFrame({.Hour = 24}), "bcd", false},
        {"SBS off", BuildFrame({.Hour = 1, .Sbs = 3599}), "sbs", true},
        {"bad seconds digit and its SBS", BuildFrame({.RawDigits = {{1, 0xB}}}), "bcd;sbs", false},
        {"flipped SBS bit",
         [] {
             std::u16string t = BuildFrame({.Hour = 5});
             // Index 79 is bit 80, the lowest SBS bit. 05:00:00 is 18000 s, an even number, so
             // this bit was zero and the SBS becomes 18001. The parity count stops at bit 74, so
             // parity still holds and the SBS check alone fails.
             t[79] = u'1';
             return t;
         }(),
         "sbs", true},
    };
    for (const auto& c : cases) {
        TMonitorFeed feed;
        // Uses up the allowance for a cut first frame. Without it the misshapen rows would be
        // noted as cut instead of failing the shape check. This text carries no time, so the frame
        // under test has nothing to jump from.
        feed.Send(u"0110"); // the first frame after the opening, cut by it
        const THealthVerdict verdict = feed.Send(c.text);
        EXPECT_EQ(FailedNames(verdict), c.failed) << c.what;
        EXPECT_EQ(verdict.FrameUtc.has_value(), c.dated) << c.what;
        // A damaged frame's time is no measure of the PC's clock.
        EXPECT_EQ(verdict.PcMinusIrigNs.has_value(), c.dated && c.failed.empty()) << c.what;
        // The verdict hands on what the decoder made of the text, for damaged frames too.
        EXPECT_EQ(verdict.Fields, DecodeFrame(c.text)) << c.what;
    }
}

TEST(HealthMonitor, ParitySenseAndTheSenseTheDeviceUses) {
    // Bits 1 to 74 hold eight ones here: one for the minute, three for hour 7, one for day 1 and
    // three for year 26. Even parity therefore writes 0 and odd parity 1, and the two texts differ
    // in bit 75 alone.
    const std::u16string even = BuildFrame({.Hour = 7, .Minute = 1});
    const std::u16string odd = BuildFrame({.Hour = 7, .Minute = 1, .OddParity = true});
    const struct {
        EParitySense sense;
        // Refers to the strings above, which must outlive the table.
        const std::u16string& text;
        // Depends on the configured sense as well as on the text. With None neither text fails.
        bool fails;
        // Depends on the text alone: the sense the device uses is reported even when it is not the
        // configured one, or when none is checked.
        EObservedParity observed;
    } cases[] = {
        {EParitySense::Even, even, false, EObservedParity::Even},
        {EParitySense::Even, odd, true, EObservedParity::Odd},
        {EParitySense::Odd, odd, false, EObservedParity::Odd},
        {EParitySense::Odd, even, true, EObservedParity::Even},
        {EParitySense::None, even, false, EObservedParity::Even},
        {EParitySense::None, odd, false, EObservedParity::Odd},
    };
    for (const auto& c : cases) {
        TMonitorFeed feed({.Parity = c.sense});
        // This is the first frame after the opening, and a whole one is checked in full; the
        // allowance there is for a text without the shape.
        const THealthVerdict verdict = feed.Send(c.text);
        EXPECT_EQ(verdict.Failed.Failed(EHealthCheck::Parity), c.fails)
            << ParitySenseText(c.sense).size() << static_cast<int>(c.observed);
        EXPECT_EQ(verdict.ObservedParity, c.observed);
    }
    TMonitorFeed feed;
    EXPECT_EQ(feed.Send(u"0110").ObservedParity, EObservedParity::Unknown)
        << "bits of a text without the frame's shape are in unknown places";
}

TEST(FrameUtcTime, YearDayTimeAndOffset) {
    // Under IEEE 1344 an offset with Tzs clear is added to the frame time to get UTC, and one with
    // Tzs set is subtracted; C37.118-2005 turns both round. Day 32 at 07:00 with 5 h is thus 12:00
    // or 02:00 UTC. Tz30 adds half an hour to the size of the offset before the sign applies, so
    // 07:00 less 5.5 h is 01:30.
    const struct {
        const char* what;
        TFrameFields fields;
        EOffsetSign sign;
        std::string_view utc;
        // A leap second is held as the second before it plus this flag, so 23:59:60 is compared as
        // 23:59:59 with `leap` true. The offset comes first: 18:59:60 + 5 h is the UTC leap second
        // as well.
        bool leap = false;
    } cases[] = {
        {"no offset", FrameAt("2026-12-16T07:13:42Z"), EOffsetSign::Ieee1344,
         "2026-12-16T07:13:42Z"},
        {"day 60 of a leap year",
         {.Year = 28, .Day = 60},
         EOffsetSign::Ieee1344,
         "2028-02-29T00:00:00Z"},
        {"year 00",
         {.Year = 0, .Day = 366, .Hour = 23},
         EOffsetSign::Ieee1344,
         "2000-12-31T23:00:00Z"},
        {"plus 5 h, IEEE 1344",
         {.Day = 32, .Hour = 7, .TzOffset = 5},
         EOffsetSign::Ieee1344,
         "2026-02-01T12:00:00Z"},
        {"plus 5 h, C37.118-2005",
         {.Day = 32, .Hour = 7, .TzOffset = 5},
         EOffsetSign::C37118_2005,
         "2026-02-01T02:00:00Z"},
        {"minus 5.5 h, IEEE 1344",
         {.Day = 32, .Hour = 7, .Tzs = true, .TzOffset = 5, .Tz30 = true},
         EOffsetSign::Ieee1344,
         "2026-02-01T01:30:00Z"},
        {"minus 5.5 h, C37.118-2005",
         {.Day = 32, .Hour = 7, .Tzs = true, .TzOffset = 5, .Tz30 = true},
         EOffsetSign::C37118_2005,
         "2026-02-01T12:30:00Z"},
        {"offset into the previous year",
         {.Year = 27, .Day = 1, .Hour = 2, .Tzs = true, .TzOffset = 5},
         EOffsetSign::Ieee1344,
         "2026-12-31T21:00:00Z"},
        {"offset into the next year",
         {.Year = 26, .Day = 365, .Hour = 22, .TzOffset = 3},
         EOffsetSign::Ieee1344,
         "2027-01-01T01:00:00Z"},
        {"leap second", LeapSecond(FrameAt("2016-12-31T23:59:59Z")), EOffsetSign::Ieee1344,
         "2016-12-31T23:59:59Z", true},
        {"leap second in frame time west of UTC",
         {.Year = 16, .Day = 366, .Hour = 18, .Minute = 59, .Second = 60, .TzOffset = 5},
         EOffsetSign::Ieee1344,
         "2016-12-31T23:59:59Z",
         true},
    };
    for (const auto& c : cases) {
        // Goes through text and decoder, so the table also covers how the year, day and offset
        // bits are read back, without the monitor's checks in between.
        const TUtcSecond utc = FrameUtcTime(DecodeFrame(BuildFrame(c.fields)), c.sign);
        EXPECT_EQ(utc, (TUtcSecond{UnixSeconds(c.utc), c.leap})) << c.what;
    }
}

// Both feeds get the same text, so the ten hours between the two results come from the setting
// alone.
TEST(HealthMonitor, OffsetSignSettingMovesTheFrameTime) {
    // The worked example: 2018, day 28, 12:34:56, offset sign minus, 5 hours.
    TMonitorFeed ieee({.OffsetSign = EOffsetSign::Ieee1344});
    EXPECT_EQ(ieee.Send(WorkedFrameText).FrameUtc,
              (TUtcSecond{UnixSeconds("2018-01-28T07:34:56Z"), false}));
    TMonitorFeed c37({.OffsetSign = EOffsetSign::C37118_2005});
    EXPECT_EQ(c37.Send(WorkedFrameText).FrameUtc,
              (TUtcSecond{UnixSeconds("2018-01-28T17:34:56Z"), false}));
}

TEST(HealthMonitor, PcMinusIrigWithLatencyCorrection) {
    // The figure is arrival minus latency correction minus frame time, and is positive when the PC
    // is ahead. First row: 42.123456789 s - 1 s - 41 s leaves 123'456'789 ns. In the offset row,
    // day 350 at 02:00 + 5 h is 07:00:00 UTC, which the arrival at 07:00:01 meets exactly once the
    // latency is off.
    const struct {
        const char* what;
        TFrameFields fields;
        int64_t arrivalNs; // from 1970
        int32_t latencyMs;
        int64_t pcMinusIrigNs;
    } cases[] = {
        {"one second and a bit late, 1000 ms latency", FrameAt("2026-12-16T07:13:41Z"),
         UnixSeconds("2026-12-16T07:13:42Z") * NanosPerSecond + 123'456'789, 1000, 123'456'789},
        {"PC clock behind", FrameAt("2026-12-16T07:13:41Z"),
         UnixSeconds("2026-12-16T07:13:41Z") * NanosPerSecond + 500'000'000, 1000, -500'000'000},
        {"no latency correction", FrameAt("2026-12-16T07:13:41Z"),
         UnixSeconds("2026-12-16T07:13:42Z") * NanosPerSecond, 0, 1'000'000'000},
        {"offset applied first",
         {.Year = 26, .Day = 350, .Hour = 2, .TzOffset = 5},
         UnixSeconds("2026-12-16T07:00:01Z") * NanosPerSecond,
         1000,
         0},
        // A POSIX clock shows 23:59:59 again during the leap second.
        {"leap second", LeapSecond(FrameAt("2016-12-31T23:59:59Z")),
         UnixSeconds("2016-12-31T23:59:59Z") * NanosPerSecond + 1'000'000'000, 1000, 0},
    };
    for (const auto& c : cases) {
        TMonitorFeed feed({.LatencyCorrectionMs = c.latencyMs});
        // Sets the arrival time of the frame sent next, so it has to come before Send.
        feed.SetRealtime(c.arrivalNs);
        // The first frame after the opening already gets its own figure, although it is left out
        // of the statistics.
        EXPECT_EQ(feed.Send(c.fields).PcMinusIrigNs, c.pcMinusIrigNs) << c.what;
    }
}

TEST(HealthMonitor, PcMinusIrigMeanAndJitterOverTheLastSixtyFrames) {
    // The correction cancels the second by which each arrival follows its frame time, so `lateNs`
    // is exactly the offset that remains.
    TMonitorFeed feed({.LatencyCorrectionMs = 1000});
    const int64_t start = UnixSeconds("2026-12-16T07:00:00Z");
    int frame = 0;
    // The frame of second n arrives 1 s later plus `lateMs`.
    const auto send = [&](int64_t lateNs) {
        // Arrival and frame time both derive from `frame`, so the counter may advance only after
        // both are set. The hour stays 07 as long as fewer than 3600 frames are sent.
        feed.SetRealtime((start + frame + 1) * NanosPerSecond + lateNs);
        TFrameFields fields = FrameAt("2026-12-16T07:00:00Z");
        fields.Minute = frame / 60;
        fields.Second = frame % 60;
        ++frame;
        return feed.Send(fields);
    };
    EXPECT_EQ(feed.monitor.OffsetStatistics().Frames, 0u);
    // These must have left the window by the time of the summary. A single 900 ms value still
    // among the sixty would raise the mean from 6 ms to about 21 ms.
    for (int i = 0; i < 10; ++i) {
        send(900 * NanosPerMs); // left behind by the window
    }
    // Thirty values of 5 ms and thirty of 7 ms: the mean is 6 and each lies 1 ms away from it, so
    // the standard deviation is 1. The sum of squares is divided by 60; dividing by 59 would give
    // about 1.008 and miss the tolerance.
    for (int i = 0; i < 60; ++i) {
        send((i % 2 == 0 ? 5 : 7) * NanosPerMs);
    }
    TOffsetSummary summary = feed.monitor.OffsetStatistics();
    EXPECT_EQ(summary.Frames, 60u);
    EXPECT_NEAR(summary.MeanMs, 6.0, 1e-9);
    EXPECT_NEAR(summary.JitterMs, 1.0, 1e-9);

    // A frame off its run leaves the figures alone.
    feed.SetRealtime((start + frame + 1) * NanosPerSecond);
    const THealthVerdict jumped = feed.Send(FrameAt("2026-12-16T09:00:00Z"));
    // The figures below prove nothing unless this frame really was judged a jump, so the test
    // stops here otherwise.
    ASSERT_TRUE(jumped.Failed.Failed(EHealthCheck::Jump));
    summary = feed.monitor.OffsetStatistics();
    EXPECT_EQ(summary.Frames, 60u);
    EXPECT_NEAR(summary.MeanMs, 6.0, 1e-9);

    // A large offset keeps microseconds of jitter.
    TMonitorFeed far({.LatencyCorrectionMs = 0});
    // The first frame after the opening is left out.
    for (int i = 0; i < 5; ++i) {
        // The PC is ten hours ahead, with 0 and 2000 ns on top in turn. The four frames counted
        // carry 2000, 0, 2000 and 0 ns, so mean and jitter are both 1000 ns beyond the ten hours.
        // Squares of 3.6e13 ns are about 1.3e27, too large for int64_t and for exact sums in a
        // double, so a plain sum of squares would lose this jitter.
        far.SetRealtime((start + 36000 + i) * NanosPerSecond + (i % 2) * 2000);
        TFrameFields fields = FrameAt("2026-12-16T07:00:00Z");
        fields.Second = i;
        far.Send(fields);
    }
    EXPECT_NEAR(far.monitor.OffsetStatistics().MeanMs, 36'000'000.001, 1e-6);
    EXPECT_NEAR(far.monitor.OffsetStatistics().JitterMs, 0.001, 1e-9);
}

TEST(HealthMonitor, ResetAndSettingsRestartWhatTheyInvalidate) {
    TMonitorFeed feed;
    feed.Send(FrameAt("2026-03-01T11:59:59Z"));
    feed.Send(FrameAt("2026-03-01T12:00:00Z"));
    feed.Send(FrameAt("2026-03-01T12:00:01Z"));
    // Three frames were sent, and the first after the opening is not counted.
    ASSERT_EQ(feed.monitor.OffsetStatistics().Frames, 2u);

    // A new parity sense changes nothing that was measured.
    feed.monitor.ApplySettings({.Parity = EParitySense::Odd});
    EXPECT_EQ(feed.monitor.OffsetStatistics().Frames, 2u);

    // A new latency correction makes the old figures incomparable.
    feed.monitor.ApplySettings({.Parity = EParitySense::Odd, .LatencyCorrectionMs = 20});
    EXPECT_EQ(feed.monitor.OffsetStatistics().Frames, 0u);
    // The frame has even parity while odd is configured, so this failure is expected. No jump is
    // reported with it: the run of frame times goes on although the statistics started afresh.
    EXPECT_EQ(FailedNames(feed.Send(FrameAt("2026-03-01T12:00:02Z"))), "parity");

    // A new offset sign moves every frame time: the next frame starts a new run.
    TMonitorFeed signs;
    // 07:00:00 counts as 12:00:00 UTC under the first sign, and the next frame, 07:00:01, as
    // 02:00:01 under the other. Compared with each other they would make a jump of ten hours back.
    signs.Send(BuildFrame({.Hour = 7, .TzOffset = 5}));
    signs.monitor.ApplySettings({.OffsetSign = EOffsetSign::C37118_2005});
    const THealthVerdict moved = signs.Send(BuildFrame({.Hour = 7, .Second = 1, .TzOffset = 5}));
    EXPECT_EQ(FailedNames(moved), "");

    // Reopening the port: the next frame is compared with nothing; counts stay.
    feed.monitor.Reset();
    EXPECT_EQ(feed.monitor.OffsetStatistics().Frames, 0u);
    const THealthVerdict later = feed.Send(FrameAt("2026-03-01T15:00:00Z"), 5000);
    // Asks about the jump alone, since the odd parity setting still makes this frame fail the
    // parity check.
    EXPECT_FALSE(later.Failed.Failed(EHealthCheck::Jump));
    EXPECT_EQ(later.MissingBefore, 0);
    // Three frames before the settings changed, one after them and one after Reset.
    EXPECT_EQ(feed.monitor.SinceStart().Frames, 5u);
    EXPECT_EQ(feed.monitor.LastVerdict()->FrameUtc, later.FrameUtc);

    feed.monitor.ResetCounters();
    EXPECT_EQ(feed.monitor.SinceStart(), THealthCounters{});
    EXPECT_EQ(feed.monitor.ThisHour(), THealthCounters{});
}

TEST(HealthMonitor, CountsSinceStartAndForTheHour) {
    TMonitorFeed feed;
    // Before the first frame there is neither an hour nor a verdict, and both come back empty.
    EXPECT_EQ(feed.monitor.HourStartNs(), std::nullopt);
    EXPECT_FALSE(feed.monitor.LastVerdict().has_value());
    const int64_t hourEnd = UnixSeconds("2026-12-16T08:00:00Z") * NanosPerSecond;
    // The arrivals fall at 07:59:56, :57 and :59, then at 08:00:00 and 08:00:01, so the fourth
    // frame opens a new hour and the first three move to the previous one.
    feed.SetRealtime(hourEnd - 4 * NanosPerSecond);
    feed.Send(FrameAt("2026-12-16T07:59:55Z"));                              // good
    feed.Send(Changed(FrameAt("2026-12-16T07:59:56Z"), [](TFrameFields& s) { //
        s.OddParity = true;
    }));                                              // parity
    // Second 56 was received, although with bad parity, so 57 is the one frame missing between 55
    // and 58. A frame that follows a gap is itself still good.
    feed.Send(FrameAt("2026-12-16T07:59:58Z"), 2000); // 1 missing
    EXPECT_EQ(*feed.monitor.HourStartNs(), hourEnd - 3600 * NanosPerSecond);
    feed.Send(FrameAt("2026-12-16T08:59:59Z"), 1000); // jump, new hour
    feed.Send(u"garbage");                            // shape

    THealthCounters hour;
    // GoodFrames stays zero: one frame of the new hour jumped and the other had no shape.
    hour.Frames = 2;
    hour.FailedChecks[static_cast<size_t>(EHealthCheck::Jump)] = 1;
    hour.FailedChecks[static_cast<size_t>(EHealthCheck::Shape)] = 1;
    EXPECT_EQ(feed.monitor.ThisHour(), hour);
    EXPECT_EQ(feed.monitor.ThisHour().Jumps(), 1u);
    EXPECT_EQ(*feed.monitor.HourStartNs(), hourEnd);

    THealthCounters previous;
    previous.Frames = 3;
    previous.GoodFrames = 2;
    previous.MissingFrames = 1;
    previous.FailedChecks[static_cast<size_t>(EHealthCheck::Parity)] = 1;
    EXPECT_EQ(feed.monitor.PreviousHour(), previous);

    // The totals are the two hours added up: 2 + 3 frames, of which 0 + 2 are good.
    const THealthCounters& total = feed.monitor.SinceStart();
    EXPECT_EQ(total.Frames, 5u);
    EXPECT_EQ(total.GoodFrames, 2u);
    EXPECT_EQ(total.MissingFrames, 1u);
    EXPECT_EQ(total.Failed(EHealthCheck::Parity), 1u);
    EXPECT_EQ(total.Jumps(), 1u);
    EXPECT_EQ(total.Failed(EHealthCheck::Shape), 1u);
    EXPECT_EQ(total.Failed(EHealthCheck::Bcd), 0u);
    EXPECT_EQ(FailedNames(*feed.monitor.LastVerdict()), "shape");
}

} // namespace

namespace {

TEST(HealthMonitor, FirstFrameAfterTheOpeningMayBeCut) {
    TMonitorFeed feed;
    const THealthVerdict cut = feed.Send(u"0110M");
    EXPECT_TRUE(cut.CutByStart);
    EXPECT_EQ(FailedNames(cut), "") << "a note, not a failed check";
    // Not failed and yet not good, so a caller must not take an empty list of failed checks for a
    // good frame.
    EXPECT_FALSE(cut.IsGood());
    EXPECT_EQ(FailedNames(feed.Send(u"0110M")), "shape") << "later, a broken frame is a fault";
    EXPECT_EQ(feed.monitor.SinceStart().CutFrames, 1u);
    EXPECT_EQ(feed.monitor.SinceStart().Failed(EHealthCheck::Shape), 1u);

    // After a reopening the first frame may be cut again.
    feed.monitor.Reset();
    // An empty text passes as a cut frame as well.
    EXPECT_TRUE(feed.Send(u"").CutByStart);
}

// Only frames whose arrival says when they were sent go into PC - IRIG: not
// the first after the opening, not two that ended in one read, not one that
// a stall held back.
TEST(HealthMonitor, PcMinusIrigRestsOnTrustedArrivals) {
    // Used without TMonitorFeed, because the rows choose each arrival and whether it shared a
    // read.
    THealthMonitor monitor;
    const int64_t start = UnixSeconds("2026-12-16T07:00:00Z");
    const auto send = [&](int second, int64_t arrivalMs, bool shared = false) {
        // Both clocks get the same value, so the wall clock never moves against the monotonic one.
        // An `arrivalMs` of 1003 for second 1 leaves an offset of 1003 ms, the extra second
        // included.
        const int64_t ns = (start + 1) * NanosPerSecond + arrivalMs * NanosPerMs;
        TFrameFields fields = FrameAt("2026-12-16T07:00:00Z");
        fields.Second = second;
        return monitor.Check(BuildFrame(fields), {ns, ns, shared});
    };
    const struct {
        int second;
        int64_t arrivalMs;
        bool shared;
        EArrivalKind kind;
        // Frames in the statistics after this step; it grows with trusted arrivals and otherwise
        // stays.
        size_t frames;
    } steps[] = {
        {0, 900, false, EArrivalKind::First, 0}, // it waited in the line
        {1, 1003, false, EArrivalKind::Trusted, 1},
        {2, 2005, false, EArrivalKind::Trusted, 2},
        {3, 5200, true, EArrivalKind::Shared, 2}, // a stall, then two in one read
        {4, 5200, true, EArrivalKind::Shared, 2},
        {5, 5900, false, EArrivalKind::Late, 2}, // still 0.9 s behind
        {6, 6004, false, EArrivalKind::Trusted, 3},
    };
    for (const auto& s : steps) {
        const THealthVerdict verdict = send(s.second, s.arrivalMs, s.shared);
        // A doubtful arrival is no fault of the frame, so no check fails.
        EXPECT_EQ(FailedNames(verdict), "") << s.second;
        EXPECT_EQ(verdict.ArrivalKind, s.kind) << s.second;
        EXPECT_EQ(verdict.OffsetCounted, s.kind == EArrivalKind::Trusted) << s.second;
        EXPECT_EQ(verdict.OffsetFrames, s.frames) << s.second;
    }
    // The counted offsets are 1003, 1005 and 1004 ms. Their median is 1004 and the deviations are
    // 1, 1 and 0, with a median of 1.
    const TOffsetSummary summary = monitor.OffsetStatistics();
    EXPECT_NEAR(summary.MeanMs, 1004.0, 1e-9);
    EXPECT_NEAR(summary.MadMs, 1.0, 1e-9);
}

TEST(OffsetWindow, MedianAbsoluteDeviationIgnoresAnOutlier) {
    TOffsetWindow window;
    for (const int64_t ms : {10, 11, 9, 10, 12, 8, 10, 573}) {
        window.Add(ms * NanosPerMs);
    }
    const TOffsetSummary summary = window.Summary();
    // Median 10, deviations 0 1 1 0 2 2 0 563: their median is 1.
    EXPECT_NEAR(summary.MadMs, 1.0, 1e-9);
    // The same outlier pulls the mean to about 80 ms and the standard deviation to about 186 ms,
    // which is why the window gives both measures.
    EXPECT_GT(summary.JitterMs, 180.0);

    // An even count has two middle values. With those averaged, the median is 2.5 ns, the
    // deviations are 1.5, 0.5, 0.5 and 1.5, and their median is 1 ns, or 1e-6 ms.
    TOffsetWindow even;
    for (const int64_t ns : {1, 2, 3, 4}) {
        even.Add(ns);
    }
    EXPECT_NEAR(even.Summary().MadMs, 1e-6, 1e-15);
}

// Which offset sign makes the frame's time agree with the PC's clock, when the
// frame carries an offset at all.
TEST(HealthMonitor, OffsetSignTheDeviceUses) {
    // Eastern time in winter: the time code reads 5 h behind UTC.
    const TFrameFields eastern = Eastern(7, 0, 0, false, false);
    // 07:00 + 5 h, the UTC time the frame means under IEEE 1344.
    const int64_t utc = UnixSeconds("2026-03-08T12:00:00Z") * NanosPerSecond;
    const struct {
        const char* what;
        EOffsetSign configured;
        bool otherSense;
        // One second is close enough to settle the sign. With two hours, the PC shows 14:00 while
        // the two readings are 12:00 and 02:00, and neither is near.
        int64_t pcAheadNs;
        std::optional<EOffsetSign> seen;
    } cases[] = {
        {"as configured", EOffsetSign::Ieee1344, false, NanosPerSecond, EOffsetSign::Ieee1344},
        {"the other sign", EOffsetSign::C37118_2005, false, NanosPerSecond, EOffsetSign::Ieee1344},
        {"a device of the other sense", EOffsetSign::Ieee1344, true, NanosPerSecond,
         EOffsetSign::C37118_2005},
        {"a PC clock two hours off agrees with neither", EOffsetSign::Ieee1344, false,
         2 * 3600 * NanosPerSecond, std::nullopt},
    };
    for (const auto& c : cases) {
        THealthMonitor monitor({.OffsetSign = c.configured});
        TFrameFields fields = eastern;
        if (c.otherSense) {
            fields.Hour = 17; // UTC = 17:00 - 5 h
        }
        const int64_t arrival = utc + c.pcAheadNs;
        const THealthVerdict verdict = monitor.Check(BuildFrame(fields), {arrival, arrival});
        ASSERT_EQ(FailedNames(verdict), "") << c.what;
        EXPECT_EQ(verdict.OffsetSignSeen, c.seen) << c.what;
        // A frame that cannot tell leaves what the last one told.
        fields.OddParity = true;
        ++fields.Second;
        monitor.Check(BuildFrame(fields), {arrival + NanosPerSecond, arrival + NanosPerSecond});
        EXPECT_EQ(monitor.OffsetSignSeen(), c.seen) << c.what;
    }
    THealthMonitor utcDevice;
    const THealthVerdict noOffset =
        utcDevice.Check(BuildFrame(FrameAt("2026-03-08T12:00:00Z")), {utc, utc});
    EXPECT_EQ(noOffset.OffsetSignSeen, std::nullopt) << "no offset, nothing to tell";
}

} // namespace
