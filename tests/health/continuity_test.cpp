/*
 * Checks the arithmetic of UTC seconds around leap seconds, and the tracker that sorts the frames
 * of a run into on time, late, lost or jumped. AdvanceUtc, SecondsAfter and ClockSecondsBetween
 * are tried from tables in which each row stands alone. The tracker carries state: Next judges a
 * frame's time and monotonic arrival against what the frames before it led it to expect,
 * Unreadable counts a frame that came without a usable time, and Reset forgets the run. So the
 * frames of one run must be fed in order, to a tracker of their own.
 */
#include "frame_fields.h"
#include "health/continuity.h"

#include <gtest/gtest.h>

namespace {

// The false flag marks an ordinary second. 23:59:60 must come from LeapSecondBefore, as its count
// alone would mean 23:59:59.
TUtcSecond At(std::string_view timestamp) {
    return {UnixSeconds(timestamp), false};
}
// A leap second has no Unix count of its own: 23:59:60 shares the count of 23:59:59, and only the
// flag tells the two apart. Hence the midnight's count less one, with the flag set.
TUtcSecond LeapSecondBefore(std::string_view midnight) {
    return {UnixSeconds(midnight) - 1, true};
}

// The announcement matters only when the steps reach the end of the day. With an insertion, 3 s
// from 23:59:58 pass 23:59:59 and 23:59:60 and end at 00:00:00; with a deletion, 3 s from 23:59:57
// pass 23:59:58 and 00:00:00 and end at 00:00:01. Starting on the leap second itself needs no
// announcement: 5 s from it are one to reach midnight and four more, 00:00:04.
TEST(AdvanceUtc, AcrossMinuteDayYearAndLeapSeconds) {
    const struct {
        const char* what;
        TUtcSecond from;
        int64_t seconds;
        ELeapAnnounced leap;
        TUtcSecond expected;
    } cases[] = {
        {"minute end", At("2026-03-01T12:34:59Z"), 1, ELeapAnnounced::None,
         At("2026-03-01T12:35:00Z")},
        {"day end", At("2026-03-01T23:59:59Z"), 1, ELeapAnnounced::None,
         At("2026-03-02T00:00:00Z")},
        {"year end", At("2026-12-31T23:59:59Z"), 1, ELeapAnnounced::None,
         At("2027-01-01T00:00:00Z")},
        {"leap day", At("2028-02-28T23:59:59Z"), 1, ELeapAnnounced::None,
         At("2028-02-29T00:00:00Z")},
        {"standing still", At("2026-03-01T12:00:00Z"), 0, ELeapAnnounced::None,
         At("2026-03-01T12:00:00Z")},
        {"insertion: 23:59:59 to 23:59:60", At("2016-12-31T23:59:59Z"), 1,
         ELeapAnnounced::Insertion, LeapSecondBefore("2017-01-01T00:00:00Z")},
        {"insertion: 23:59:60 to 00:00:00", LeapSecondBefore("2017-01-01T00:00:00Z"), 1,
         ELeapAnnounced::Insertion, At("2017-01-01T00:00:00Z")},
        {"insertion: leap second then on without announcement",
         LeapSecondBefore("2017-01-01T00:00:00Z"), 5, ELeapAnnounced::None,
         At("2017-01-01T00:00:04Z")},
        {"insertion: over the leap second", At("2016-12-31T23:59:58Z"), 3,
         ELeapAnnounced::Insertion, At("2017-01-01T00:00:00Z")},
        {"insertion: before the leap second", At("2016-12-31T23:59:30Z"), 20,
         ELeapAnnounced::Insertion, At("2016-12-31T23:59:50Z")},
        {"deletion: 23:59:58 to 00:00:00", At("2026-06-30T23:59:58Z"), 1, ELeapAnnounced::Deletion,
         At("2026-07-01T00:00:00Z")},
        {"deletion: over the deleted second", At("2026-06-30T23:59:57Z"), 3,
         ELeapAnnounced::Deletion, At("2026-07-01T00:00:01Z")},
        {"deletion: before it", At("2026-06-30T23:59:56Z"), 1, ELeapAnnounced::Deletion,
         At("2026-06-30T23:59:57Z")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdvanceUtc(c.from, c.seconds, c.leap), c.expected) << c.what;
    }
}

// The sign is that of actual against expected: positive when the clock is ahead of what was due.
// No announcement is passed, so the leap second counts only when one of the two times is the leap
// second itself. Against 23:59:58 it is 2 ahead, against 00:00:00 it is 1 behind, although its
// Unix count equals that of 23:59:59.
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

// Unlike SecondsAfter, this gives a count only if a clock with that announcement would really pass
// from the first time to the second. From 23:59:59 to 00:00:00 an announced insertion makes it 2,
// and from 23:59:58 a deletion makes it 1. A second that the clock would never show gives nullopt,
// and so does a time that is not strictly later, the same second included.
TEST(ClockSecondsBetween, CountsAsTheDeviceClockCounts) {
    const TUtcSecond leap = LeapSecondBefore("2017-01-01T00:00:00Z");
    const struct {
        const char* what;
        TUtcSecond from;
        ELeapAnnounced leap;
        TUtcSecond to;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"next second", At("2024-06-30T12:00:00Z"), ELeapAnnounced::None,
         At("2024-06-30T12:00:01Z"), 1},
        {"an hour on", At("2024-06-30T12:00:00Z"), ELeapAnnounced::None, At("2024-06-30T13:00:00Z"),
         3600},
        {"into an announced leap second", At("2016-12-31T23:59:59Z"), ELeapAnnounced::Insertion,
         leap, 1},
        {"over an announced leap second", At("2016-12-31T23:59:59Z"), ELeapAnnounced::Insertion,
         At("2017-01-01T00:00:00Z"), 2},
        {"out of the leap second", leap, ELeapAnnounced::None, At("2017-01-01T00:00:00Z"), 1},
        {"over a deleted second", At("2016-12-31T23:59:58Z"), ELeapAnnounced::Deletion,
         At("2017-01-01T00:00:00Z"), 1},
        {"a leap second nobody announced", At("2016-12-31T23:59:59Z"), ELeapAnnounced::None, leap,
         std::nullopt},
        {"a deleted second that is there", At("2016-12-31T23:59:58Z"), ELeapAnnounced::Deletion,
         At("2016-12-31T23:59:59Z"), std::nullopt},
        {"backwards", At("2024-06-30T12:00:05Z"), ELeapAnnounced::None, At("2024-06-30T12:00:00Z"),
         std::nullopt},
        {"the same second again", At("2024-06-30T12:00:05Z"), ELeapAnnounced::None,
         At("2024-06-30T12:00:05Z"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockSecondsBetween(c.from, c.leap, c.to), c.seconds) << c.what;
    }
}

// One frame of a run: its time (empty: it arrived, but its time cannot be
// trusted), what it announces, its arrival on the monotonic clock, and what
// the tracker must make of it.
struct TArrival {
    std::optional<TUtcSecond> time;
    ELeapAnnounced leap;
    int64_t arrivalMs;
    int64_t missing;
    // Counted from the second that was due, not from the frame before: after noon, a frame one
    // second later reading 13:00:01 was due at 12:00:01, so the jump is 3600 and not 3601. Empty
    // means no jump, which is not the same as 0.
    std::optional<int64_t> jump;
    // Defaults to false so that rows name it only for late frames.
    bool late = false;
};

TEST(ContinuityTracker, RunsOfFrames) {
    const TUtcSecond noon = At("2026-05-05T12:00:00Z");
    // Takes negative seconds too, as the step back needs. It never sets the leap flag, so the leap
    // second runs use their own times.
    const auto plus = [&](int64_t s) {
        return TUtcSecond{noon.UnixSeconds + s, false};
    };
    const TUtcSecond leap = LeapSecondBefore("2017-01-01T00:00:00Z");
    const TUtcSecond beforeLeap = At("2016-12-31T23:59:59Z");
    const TUtcSecond afterLeap = At("2017-01-01T00:00:00Z");
    constexpr ELeapAnnounced None = ELeapAnnounced::None;
    constexpr ELeapAnnounced Insertion = ELeapAnnounced::Insertion;
    // Whether a gap in the times is loss or a step depends on the time that passed. Noon then
    // noon+3 after 3000 ms leaves room for 2 lost frames; noon+2 after only 1000 ms leaves none,
    // so it is a jump of 1. Where both would be needed, as with noon+10 after 2000 ms, the whole
    // difference from the due noon+2 is a jump of 8 and nothing counts as missing. A return to the
    // old time after a stray frame is no second jump: noon, noon+61, then noon+3 at 3000 ms gives
    // 1 missing, as the stray frame filled one place.
    const struct {
        const char* what;
        std::vector<TArrival> frames;
    } runs[] = {
        {"one a second",
         {{plus(0), None, 0, 0, {}}, {plus(1), None, 1000, 0, {}}, {plus(2), None, 2000, 0, {}}}},
        {"one frame 0.6 s late, then on time",
         {{plus(0), None, 0, 0, {}},
          {plus(1), None, 1600, 0, {}, true},
          {plus(2), None, 2000, 0, {}},
          {plus(3), None, 3000, 0, {}}}},
        {"three frames in one read after a 3 s stall",
         {{plus(0), None, 0, 0, {}},
          {plus(1), None, 4000, 0, {}, true},
          {plus(2), None, 4000, 0, {}, true},
          {plus(3), None, 4000, 0, {}, true},
          {plus(4), None, 4000, 0, {}}}},
        {"as fast as the line goes",
         {{plus(0), None, 0, 0, {}}, {plus(1), None, 1, 0, {}}, {plus(2), None, 2, 0, {}}}},
        {"two frames lost",
         {{plus(0), None, 0, 0, {}}, {plus(3), None, 3000, 2, {}}, {plus(4), None, 4000, 0, {}}}},
        {"frames lost while the reads stalled",
         {{plus(0), None, 0, 0, {}},
          {plus(3), None, 5500, 2, {}, true},
          {plus(4), None, 5500, 0, {}, true},
          {plus(6), None, 6000, 1, {}}}},
        {"a late reference, then a gap",
         {{plus(0), None, 0, 0, {}},
          {plus(1), None, 1000, 0, {}},
          {plus(2), None, 2600, 0, {}, true},
          {plus(5), None, 5000, 2, {}}}},
        {"a suspended machine misses a minute",
         {{plus(0), None, 0, 0, {}}, {plus(61), None, 61'020, 60, {}}}},
        {"frames without a time arrived, so they are not lost",
         {{plus(0), None, 0, 0, {}},
          {{}, None, 1000, 0, {}},
          {{}, None, 2000, 0, {}},
          {plus(4), None, 4000, 1, {}}}},
        {"a step of an hour, then on from there",
         {{plus(0), None, 0, 0, {}},
          {plus(3601), None, 1000, 0, 3600},
          {plus(3602), None, 2000, 0, {}}}},
        {"a step of an hour after an unreadable frame",
         {{plus(0), None, 0, 0, {}}, {{}, None, 1000, 0, {}}, {plus(3602), None, 2000, 0, 3600}}},
        {"a step of one second",
         {{plus(0), None, 0, 0, {}}, {plus(2), None, 1000, 0, 1}, {plus(3), None, 2000, 0, {}}}},
        {"a repeated second",
         {{plus(0), None, 0, 0, {}}, {plus(0), None, 1000, 0, -1}, {plus(1), None, 2000, 0, {}}}},
        {"a repeated frame, then the clock's own time again",
         {{plus(0), None, 0, 0, {}},
          {plus(0), None, 1000, 0, -1},
          {plus(2), None, 2000, 0, {}},
          {plus(3), None, 3000, 0, {}}}},
        {"one frame a minute off, then a frame lost",
         {{plus(0), None, 0, 0, {}},
          {plus(61), None, 1000, 0, 60},
          {plus(3), None, 3000, 1, {}},
          {plus(4), None, 4000, 0, {}}}},
        {"a step of 5 s and straight back is one stray frame",
         {{plus(0), None, 0, 0, {}}, {plus(6), None, 1000, 0, 5}, {plus(2), None, 2000, 0, {}}}},
        {"two steps in a row are two steps",
         {{plus(0), None, 0, 0, {}},
          {plus(6), None, 1000, 0, 5},
          {plus(17), None, 2000, 0, 10},
          {plus(18), None, 3000, 0, {}}}},
        {"a step back in a burst",
         {{plus(0), None, 0, 0, {}}, {plus(-5), None, 0, 0, -6}, {plus(-4), None, 0, 0, {}}}},
        {"a lost frame and a step together count as a step",
         {{plus(0), None, 0, 0, {}}, {plus(10), None, 2000, 0, 8}}},
        {"a leap second inserted as announced",
         {{beforeLeap, Insertion, 0, 0, {}},
          {leap, None, 1000, 0, {}},
          {afterLeap, None, 2000, 0, {}}}},
        {"a leap second announced but not inserted",
         {{beforeLeap, Insertion, 0, 0, {}}, {afterLeap, None, 1000, 0, 1}}},
        {"a leap second nobody announced",
         {{beforeLeap, None, 0, 0, {}}, {leap, None, 1000, 0, -1}, {afterLeap, None, 2000, 0, {}}}},
    };
    for (const auto& run : runs) {
        // A new tracker for each run, or the last frame of one run would set what is due in the
        // next.
        TContinuityTracker tracker;
        int index = 0;
        for (const TArrival& a : run.frames) {
            if (!a.time) {
                // No step comes back for such a frame, so there is nothing to compare, but the
                // call must not be left out. Noon, two unreadable frames, then noon+4 leaves three
                // places between, two of them filled: 1 missing instead of 3.
                tracker.Unreadable();
                // Counted here too, so that the frame number in a failure message stays the place
                // in the table.
                ++index;
                continue;
            }
            // The tables hold milliseconds and the tracker takes nanoseconds. Lateness is not
            // measured from the previous arrival alone: in the run with a late reference, noon+5
            // comes 2.4 s after noon+2, less than the 3 s between their times, and must still give
            // 2 missing rather than a jump.
            const TContinuityStep step = tracker.Next(*a.time, a.leap, a.arrivalMs * 1'000'000);
            EXPECT_EQ(step.MissingFrames, a.missing) << run.what << ", frame " << index;
            EXPECT_EQ(step.JumpSeconds, a.jump) << run.what << ", frame " << index;
            EXPECT_EQ(step.Late, a.late) << run.what << ", frame " << index;
            ++index;
        }
    }
}

// The delay floor follows a PC clock that runs slow against the device's:
// after hours at 100 ppm the frames are still on time and a one-second step
// still shows.
TEST(ContinuityTracker, DelayFloorFollowsClockDrift) {
    TContinuityTracker tracker;
    const TUtcSecond start = At("2026-05-05T00:00:00Z");
    // Six hours are 21600 frames, each 0.1 ms further behind its nominal second, so the drift adds
    // up to 2.16 s. Against a floor fixed at the first frame, the last ones would look late.
    constexpr int64_t Seconds = 6 * 3600;
    for (int64_t s = 0; s < Seconds; ++s) {
        const int64_t arrivalNs = s * 1'000'100'000; // 100 ppm slow
        const TContinuityStep step =
            tracker.Next({start.UnixSeconds + s, false}, ELeapAnnounced::None, arrivalNs);
        // ASSERT stops at the first bad second instead of reporting thousands. JumpSeconds is
        // tested for being present, so even a jump of 0 would fail.
        ASSERT_FALSE(step.JumpSeconds || step.Late || step.MissingFrames) << s;
    }
    // The last frame fed was start+21599, so start+21600 is due and start+21601 is one ahead. It
    // arrives just one interval after the last, which leaves no room for a lost frame. If the 2.16
    // s of drift still counted as delay, the skipped second could pass for one.
    const TContinuityStep step = tracker.Next({start.UnixSeconds + Seconds + 1, false},
                                              ELeapAnnounced::None, Seconds * 1'000'100'000);
    EXPECT_EQ(step.JumpSeconds, 1);
}

TEST(ContinuityTracker, ResetStartsANewRun) {
    TContinuityTracker tracker;
    const TUtcSecond t = At("2026-05-05T12:00:00Z");
    tracker.Next(t, ELeapAnnounced::None, 0);
    tracker.Reset();
    // Without the Reset, 500 s on after 1 s of arrival time would be a jump of 499. After it, the
    // frame is a first frame again, with nothing due to compare it with.
    const TContinuityStep step =
        tracker.Next(TUtcSecond{t.UnixSeconds + 500, false}, ELeapAnnounced::None, 1'000'000'000);
    EXPECT_EQ(step.JumpSeconds, std::nullopt);
    EXPECT_EQ(step.MissingFrames, 0);
}

} // namespace
