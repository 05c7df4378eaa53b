#include "frame_fields.h"
#include "health/continuity.h"

#include <gtest/gtest.h>

namespace {

TUtcSecond At(std::string_view timestamp) {
    return {UnixSeconds(timestamp), false};
}
TUtcSecond LeapSecondBefore(std::string_view midnight) {
    return {UnixSeconds(midnight) - 1, true};
}

TEST(AdvanceUtc, AcrossMinuteDayYearAndLeapSeconds) {
    const struct {
        const char* what;
        TUtcSecond from;
        int64_t seconds;
        LeapAnnounced leap;
        TUtcSecond expected;
    } cases[] = {
        {"minute end", At("2026-03-01T12:34:59Z"), 1, LeapAnnounced::None,
         At("2026-03-01T12:35:00Z")},
        {"day end", At("2026-03-01T23:59:59Z"), 1, LeapAnnounced::None, At("2026-03-02T00:00:00Z")},
        {"year end", At("2026-12-31T23:59:59Z"), 1, LeapAnnounced::None,
         At("2027-01-01T00:00:00Z")},
        {"leap day", At("2028-02-28T23:59:59Z"), 1, LeapAnnounced::None,
         At("2028-02-29T00:00:00Z")},
        {"standing still", At("2026-03-01T12:00:00Z"), 0, LeapAnnounced::None,
         At("2026-03-01T12:00:00Z")},
        {"insertion: 23:59:59 to 23:59:60", At("2016-12-31T23:59:59Z"), 1, LeapAnnounced::Insertion,
         LeapSecondBefore("2017-01-01T00:00:00Z")},
        {"insertion: 23:59:60 to 00:00:00", LeapSecondBefore("2017-01-01T00:00:00Z"), 1,
         LeapAnnounced::Insertion, At("2017-01-01T00:00:00Z")},
        {"insertion: leap second then on without announcement",
         LeapSecondBefore("2017-01-01T00:00:00Z"), 5, LeapAnnounced::None,
         At("2017-01-01T00:00:04Z")},
        {"insertion: over the leap second", At("2016-12-31T23:59:58Z"), 3, LeapAnnounced::Insertion,
         At("2017-01-01T00:00:00Z")},
        {"insertion: before the leap second", At("2016-12-31T23:59:30Z"), 20,
         LeapAnnounced::Insertion, At("2016-12-31T23:59:50Z")},
        {"deletion: 23:59:58 to 00:00:00", At("2026-06-30T23:59:58Z"), 1, LeapAnnounced::Deletion,
         At("2026-07-01T00:00:00Z")},
        {"deletion: over the deleted second", At("2026-06-30T23:59:57Z"), 3,
         LeapAnnounced::Deletion, At("2026-07-01T00:00:01Z")},
        {"deletion: before it", At("2026-06-30T23:59:56Z"), 1, LeapAnnounced::Deletion,
         At("2026-06-30T23:59:57Z")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdvanceUtc(c.from, c.seconds, c.leap), c.expected) << c.what;
    }
}

TEST(SecondsAfter, CountsTheLeapSecondAsOneSecond) {
    const TUtcSecond leap = LeapSecondBefore("2017-01-01T00:00:00Z");
    const struct {
        const char* what;
        TUtcSecond expected;
        TUtcSecond actual;
        int64_t seconds;
    } cases[] = {
        {"same", At("2026-01-01T00:00:00Z"), At("2026-01-01T00:00:00Z"), 0},
        {"an hour ahead", At("2026-01-01T00:00:00Z"), At("2026-01-01T01:00:00Z"), 3600},
        {"a second behind", At("2026-01-01T00:00:00Z"), At("2025-12-31T23:59:59Z"), -1},
        {"leap second where 23:59:59 was due", At("2016-12-31T23:59:59Z"), leap, 1},
        {"leap second where 23:59:58 was due", At("2016-12-31T23:59:58Z"), leap, 2},
        {"leap second where 00:00:00 was due", At("2017-01-01T00:00:00Z"), leap, -1},
        {"00:00:00 where the leap second was due", leap, At("2017-01-01T00:00:00Z"), 1},
        {"00:00:01 where the leap second was due", leap, At("2017-01-01T00:00:01Z"), 2},
        {"23:59:59 where the leap second was due", leap, At("2016-12-31T23:59:59Z"), -1},
        {"leap second as due", leap, leap, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsAfter(c.expected, c.actual), c.seconds) << c.what;
    }
}

TEST(WholeSecondsBetween, RoundsToTheNearestSecond) {
    const struct {
        int64_t elapsedNs;
        int64_t seconds;
    } cases[] = {
        {0, 0},
        {499'999'999, 0},
        {500'000'000, 1},
        {1'000'000'000, 1},
        {1'499'999'999, 1},
        {1'500'000'000, 2},
        {3'600'000'000'000, 3600},
        {-2'000'000'000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WholeSecondsBetween(5'000'000'000, 5'000'000'000 + c.elapsedNs), c.seconds)
            << c.elapsedNs;
    }
}

// Frames one after another: each with the monotonic time of its arrival.
struct TArrival {
    std::optional<TUtcSecond> time;
    LeapAnnounced leap;
    int64_t monotonicMs;
    int64_t missing;
    std::optional<int64_t> jump;
};

TEST(ContinuityTracker, RunsOfFrames) {
    const TUtcSecond noon = At("2026-05-05T12:00:00Z");
    const auto plus = [&](int64_t s) {
        return TUtcSecond{noon.unixSeconds + s, false};
    };
    const struct {
        const char* what;
        std::vector<TArrival> frames;
    } runs[] = {
        {"one a second",
         {{plus(0), {}, 0, 0, {}}, {plus(1), {}, 1000, 0, {}}, {plus(2), {}, 2000, 0, {}}}},
        {"arrival jitter rounds away",
         {{plus(0), {}, 0, 0, {}},
          {plus(1), {}, 1400, 0, {}},
          {plus(2), {}, 2000, 0, {}},
          {plus(3), {}, 3450, 0, {}}}},
        {"two frames lost",
         {{plus(0), {}, 0, 0, {}}, {plus(3), {}, 3000, 2, {}}, {plus(4), {}, 4000, 0, {}}}},
        {"frames without a time are not lost",
         {{plus(0), {}, 0, 0, {}},
          {{}, {}, 1000, 0, {}},
          {{}, {}, 2000, 0, {}},
          {plus(4), {}, 4000, 1, {}}}},
        {"a step of an hour, then on from there",
         {{plus(0), {}, 0, 0, {}}, {plus(3601), {}, 1000, 0, 3600}, {plus(3602), {}, 2000, 0, {}}}},
        {"a repeated second",
         {{plus(0), {}, 0, 0, {}}, {plus(0), {}, 1000, 0, -1}, {plus(1), {}, 2000, 0, {}}}},
        {"a lost frame and a step together count as a step",
         {{plus(0), {}, 0, 0, {}}, {plus(10), {}, 2000, 0, 8}}},
    };
    for (const auto& run : runs) {
        TContinuityTracker tracker;
        int index = 0;
        for (const TArrival& a : run.frames) {
            const TContinuityStep step = tracker.Next(a.time, a.leap, a.monotonicMs * 1'000'000);
            EXPECT_EQ(step.missingFrames, a.missing) << run.what << ", frame " << index;
            EXPECT_EQ(step.jumpSeconds, a.jump) << run.what << ", frame " << index;
            ++index;
        }
    }
}

TEST(ContinuityTracker, ResetStartsANewRun) {
    TContinuityTracker tracker;
    const TUtcSecond t = At("2026-05-05T12:00:00Z");
    tracker.Next(t, LeapAnnounced::None, 0);
    tracker.Reset();
    const TContinuityStep step =
        tracker.Next(TUtcSecond{t.unixSeconds + 500, false}, LeapAnnounced::None, 1'000'000'000);
    EXPECT_EQ(step.jumpSeconds, std::nullopt);
    EXPECT_EQ(step.missingFrames, 0);
}

} // namespace
