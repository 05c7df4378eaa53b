#include "frame_fields.h"
#include "health/health_record.h"
#include "health/utc_calendar.h"
#include "monitor_feed.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Narrow(std::u16string_view text) {
    std::string ascii;
    for (const char16_t c : text) {
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return ascii;
}

TEST(HealthRecord, Header) {
    EXPECT_EQ(Narrow(HealthLogHeader()), "PC Time (UTC),Frame Time (UTC),PC-IRIG (ms),TFOM,CTQ,"
                                         "Failed Checks,Missing Frames,Arrival,PC-IRIG Frames,"
                                         "Offset Sign Seen,Uptime (ms)");
}

TEST(HealthRecord, OneLinePerFrame) {
    TMonitorFeed feed({.LatencyCorrectionMs = 1000});
    const int64_t second = UnixSeconds("2026-12-16T07:13:42Z") * NanosPerSecond;
    const auto record = [&](const TFrameFields& fields, int64_t afterMs = 1000) {
        return Narrow(FormatHealthRecord(feed.Send(fields, afterMs)));
    };

    // The first frame after the opening may have waited in the line.
    feed.SetRealtime(second + 123'456'789);
    EXPECT_EQ(record(Changed(FrameAt("2026-12-16T07:13:41Z"), [](TFrameFields& s) { s.Tfom = 4; })),
              "2026-12-16T07:13:42.123Z,2026-12-16T07:13:41.000Z,123.457,4,0,,0,first,0,,7000");
    EXPECT_EQ(record(FrameAt("2026-12-16T07:13:42Z")),
              "2026-12-16T07:13:43.123Z,2026-12-16T07:13:42.000Z,123.457,0,0,,0,,1,,8000");

    // Two frames lost, the PC clock behind.
    feed.SetRealtime(second + 3 * NanosPerSecond + 998'000'000);
    EXPECT_EQ(record(FrameAt("2026-12-16T07:13:45Z"), 3000),
              "2026-12-16T07:13:45.998Z,2026-12-16T07:13:45.000Z,-2.000,0,0,,2,,2,,11000");

    // Parity wrong: the time is shown, but it is no measure of the PC's clock.
    EXPECT_EQ(record(Changed(FrameAt("2026-12-16T07:13:46Z"),
                             [](TFrameFields& s) {
                                 s.Ctq = 3;
                                 s.OddParity = true;
                             })),
              "2026-12-16T07:13:46.998Z,2026-12-16T07:13:46.000Z,,0,3,parity,0,,2,,12000");

    // The same second again, judged against the last good frame.
    EXPECT_EQ(record(FrameAt("2026-12-16T07:13:45Z")),
              "2026-12-16T07:13:47.998Z,2026-12-16T07:13:45.000Z,1998.000,0,0,jump,0,,2,,13000");

    // No time to be had: both time columns stay empty.
    EXPECT_EQ(Narrow(FormatHealthRecord(feed.Send(u"0110M"))),
              "2026-12-16T07:13:48.998Z,,,0,0,shape,0,,2,,14000");
}

TEST(HealthRecord, OnTimeMarksAddMicroseconds) {
    EXPECT_EQ(Narrow(HealthLogHeader(true)), Narrow(HealthLogHeader()) + ",PC-IRIG (us)");
    THealthMonitor monitor;
    const int64_t second = UnixSeconds("2026-12-16T07:13:41Z") * NanosPerSecond;
    const struct {
        const char* frame;
        int64_t offsetNs;
        const char* record;
    } cases[] = {
        // The first frame of a run is marked as such, its figure written.
        {"2026-12-16T07:13:41Z", -12'345,
         "2026-12-16T07:13:40.999Z,2026-12-16T07:13:41.000Z,-0.012,0,0,,0,first,0,,5000,-12.3"},
        {"2026-12-16T07:13:42Z", 12'350,
         "2026-12-16T07:13:42.000Z,2026-12-16T07:13:42.000Z,0.012,0,0,,0,,1,,6000,12.4"},
        {"2026-12-16T07:13:43Z", -40,
         "2026-12-16T07:13:42.999Z,2026-12-16T07:13:43.000Z,0.000,0,0,,0,,2,,7000,0.0"},
        {"2026-12-16T07:13:44Z", 1'234'567,
         "2026-12-16T07:13:44.001Z,2026-12-16T07:13:44.000Z,1.235,0,0,,0,,3,,8000,1234.6"},
    };
    int64_t at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetNs);
        const TArrivalTime arrival{.RealtimeNs = second + at * NanosPerSecond + c.offsetNs,
                                   .MonotonicNs = (5 + at) * NanosPerSecond,
                                   .OnTimeMark = true};
        const THealthVerdict verdict = monitor.Check(BuildFrame(FrameAt(c.frame)), arrival);
        EXPECT_EQ(Narrow(FormatHealthRecord(verdict, true)), c.record);
        ++at;
    }
    // A frame without a time leaves the column empty, yet the column is there.
    const THealthVerdict shapeless = monitor.Check(u"0110M", {.OnTimeMark = true});
    EXPECT_TRUE(Narrow(FormatHealthRecord(shapeless, true)).ends_with(",shape,0,,3,,0,"));
}

TEST(HealthRecord, LeapSecondShowsSecond60) {
    TMonitorFeed feed({.LatencyCorrectionMs = 1000});
    feed.SetRealtime(UnixSeconds("2017-01-01T00:00:00Z") * NanosPerSecond);
    TFrameFields fields = FrameAt("2016-12-31T23:59:59Z");
    fields.Second = 60;
    fields.Lsp = true;
    EXPECT_EQ(Narrow(FormatHealthRecord(feed.Send(fields))),
              "2017-01-01T00:00:00.000Z,2016-12-31T23:59:60.000Z,0.000,0,0,,0,first,0,,7000");
}

TEST(HealthRecord, EveryCheckAndNoteHasItsWord) {
    THealthVerdict verdict;
    for (size_t i = 0; i < HealthCheckCount; ++i) {
        verdict.Failed.Fail(static_cast<EHealthCheck>(i));
    }
    verdict.MissingBefore = 12;
    EXPECT_EQ(Narrow(FormatHealthRecord(verdict)),
              "1970-01-01T00:00:00.000Z,,,0,0,shape;parity;bcd;sbs;jump;announcement,12,,0,,0");

    const struct {
        EArrivalKind kind;
        bool cut;
        std::optional<EOffsetSign> seen;
        const char* tail;
    } cases[] = {
        {EArrivalKind::Shared, false, EOffsetSign::C37118_2005, ",shared,7,C37.118-2005,0"},
        {EArrivalKind::Late, false, EOffsetSign::Ieee1344, ",late,7,IEEE 1344,0"},
        {EArrivalKind::First, true, std::nullopt, ",cut,7,,0"},
    };
    for (const auto& c : cases) {
        THealthVerdict noted;
        noted.ArrivalKind = c.kind;
        noted.CutByStart = c.cut;
        noted.OffsetSignSeen = c.seen;
        noted.OffsetFrames = 7;
        EXPECT_EQ(Narrow(FormatHealthRecord(noted)),
                  std::string("1970-01-01T00:00:00.000Z,,,0,0,,0") + c.tail);
    }
}

TEST(MillisecondsText, ThreeDecimalsRoundedToTheMicrosecond) {
    const struct {
        int64_t ns;
        const char* text;
    } cases[] = {
        {0, "0.000"},
        {1'000'000, "1.000"},
        {499, "0.000"},
        {500, "0.001"},
        {-499, "0.000"},
        {-500, "-0.001"},
        {-2'000'000, "-2.000"},
        {123'456'789, "123.457"},
        {-123'456'789, "-123.457"},
        {3'600'000'000'000, "3600000.000"},
        {INT64_MIN, "-9223372036854.776"},
        {INT64_MAX, "9223372036854.776"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MillisecondsText(c.ns), c.text) << c.ns;
    }
}

TEST(IsoUtcMillisText, CalendarAndMilliseconds) {
    const struct {
        int64_t ns;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {999'999, "1970-01-01T00:00:00.000Z"},
        {1'999'999, "1970-01-01T00:00:00.001Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {UnixSeconds("2026-12-16T07:13:42Z") * NanosPerSecond + 123'999'999,
         "2026-12-16T07:13:42.123Z"},
        {UnixSeconds("2028-02-29T23:59:59Z") * NanosPerSecond, "2028-02-29T23:59:59.000Z"},
        {UnixSeconds("2100-03-01T00:00:00Z") * NanosPerSecond, "2100-03-01T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoUtcMillisText(c.ns), c.text) << c.ns;
    }
    EXPECT_EQ(IsoUtcMillisText(TUtcSecond{UnixSeconds("2016-12-31T23:59:59Z"), true}),
              "2016-12-31T23:59:60.000Z");
    EXPECT_EQ(IsoUtcText(TUtcSecond{UnixSeconds("2016-12-31T23:59:59Z"), true}),
              "2016-12-31T23:59:60Z");
    EXPECT_EQ(IsoUtcText(TUtcSecond{-1, false}), "1969-12-31T23:59:59Z");
}

// Years outside four digits are written as printf's "%04lld" wrote them.
TEST(IsoUtcText, YearsOfOtherWidths) {
    const struct {
        int64_t year;
        const char* text;
    } cases[] = {
        {0, "0000-03-01T12:00:00Z"},        {7, "0007-03-01T12:00:00Z"},
        {999, "0999-03-01T12:00:00Z"},      {10000, "10000-03-01T12:00:00Z"},
        {-1, "-001-03-01T12:00:00Z"},       {-45, "-045-03-01T12:00:00Z"},
        {-12345, "-12345-03-01T12:00:00Z"},
    };
    for (const auto& c : cases) {
        const int64_t seconds = DaysFromCivil(c.year, 3, 1) * SecondsPerDay + 12 * 3600;
        EXPECT_EQ(IsoUtcText(TUtcSecond{seconds, false}), c.text) << c.year;
    }
}

TEST(UtcCalendar, DaysAndDatesAgreeOverFourCenturies) {
    int64_t days = DaysFromCivil(1900, 1, 1);
    for (int64_t year = 1900; year < 2300; ++year) {
        for (int month = 1; month <= 12; ++month) {
            static constexpr int Lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const int length = Lengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
            for (int day = 1; day <= length; ++day, ++days) {
                ASSERT_EQ(DaysFromCivil(year, month, day), days) << year << "-" << month;
                const TCivilDate date = CivilFromDays(days);
                ASSERT_EQ(date.Year, year);
                ASSERT_EQ(date.Month, month);
                ASSERT_EQ(date.Day, day);
            }
        }
    }
    EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
}

} // namespace
