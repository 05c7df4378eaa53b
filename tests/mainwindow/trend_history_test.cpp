// The hour of points the health trend draws from.

#include "core/trend_history.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int64_t Second = 1'000'000'000;

TTrendPoint At(int64_t monotonicNs, int64_t realtimeNs = 0) {
    TTrendPoint point;
    point.MonotonicNs = monotonicNs;
    point.RealtimeNs = realtimeNs;
    return point;
}

std::vector<int64_t> MonotonicTimes(const TTrendHistory& history) {
    std::vector<int64_t> times;
    for (size_t i = 0; i < history.Size(); ++i) {
        times.push_back(history[i].MonotonicNs);
    }
    return times;
}

TEST(TrendHistory, KeepsTheSpanAndTheCapacity) {
    // Each row: span and capacity, the monotonic arrival times (in seconds)
    // added in order, and the times kept, oldest first.
    const struct {
        const char* what;
        int64_t spanSeconds;
        size_t capacity;
        std::vector<int64_t> added;
        std::vector<int64_t> kept;
    } cases[] = {
        {"empty", 10, 8, {}, {}},
        {"within the span", 10, 8, {1, 2, 3}, {1, 2, 3}},
        {"exactly the span old stays", 10, 8, {0, 5, 10}, {0, 5, 10}},
        {"older than the span goes", 10, 8, {0, 5, 11}, {5, 11}},
        {"a long gap empties it", 10, 8, {0, 1, 2, 100}, {100}},
        {"full ring drops the oldest", 100, 3, {1, 2, 3, 4, 5}, {3, 4, 5}},
        {"wraps many times", 100, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {9, 10, 11}},
        {"span and ring together", 3, 4, {1, 2, 3, 4, 5, 6, 9}, {6, 9}},
        {"a capacity of one", 100, 1, {1, 2}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTrendHistory history(c.spanSeconds * Second, c.capacity);
        for (const int64_t at : c.added) {
            history.Add(At(at * Second, 1'700'000'000 * Second + at * Second));
        }
        std::vector<int64_t> kept;
        for (const int64_t at : c.kept) {
            kept.push_back(at * Second);
        }
        EXPECT_EQ(MonotonicTimes(history), kept);
        EXPECT_EQ(history.Empty(), kept.empty());
        if (!kept.empty()) {
            EXPECT_EQ(history.Newest().MonotonicNs, kept.back());
        }
        EXPECT_EQ(history.Revision(), c.added.size());
    }
}

TEST(TrendHistory, AgesByTheMonotonicClockNotThePcClock) {
    TTrendHistory history(10 * Second, 8);
    // The PC's clock is set back an hour between the second and third frames.
    history.Add(At(1 * Second, 7200 * Second));
    history.Add(At(2 * Second, 7201 * Second));
    history.Add(At(3 * Second, 3602 * Second));
    EXPECT_EQ(history.Size(), 3u);
}

TEST(TrendHistory, ClearEmptiesAndCountsAsAChange) {
    TTrendHistory history(10 * Second, 4);
    history.Add(At(1));
    history.Add(At(2));
    history.Clear();
    EXPECT_TRUE(history.Empty());
    EXPECT_EQ(history.Revision(), 3u);
    history.Add(At(3));
    EXPECT_EQ(MonotonicTimes(history), std::vector<int64_t>{3});
}

TEST(TrendHistory, PointOfAVerdict) {
    THealthVerdict counted;
    counted.Arrival = {1'780'000'000 * Second + 5, 42 * Second};
    counted.Fields.TFOM = 7;
    counted.Fields.CTQ = 3;
    counted.PcMinusIrigNs = -1'500'000;
    counted.OffsetCounted = true;
    counted.MissingBefore = 2;

    // The first frame after an opening waited in the line: its figure is real
    // but says nothing about the PC's clock.
    THealthVerdict waited = counted;
    waited.ArrivalKind = EArrivalKind::First;
    waited.PcMinusIrigNs = 573'000'000;
    waited.OffsetCounted = false;

    THealthVerdict warned = counted;
    warned.Failed.Fail(EHealthCheck::Announcement);

    THealthVerdict failed = counted;
    failed.Failed.Fail(EHealthCheck::Parity);
    failed.PcMinusIrigNs.reset();
    failed.OffsetCounted = false;

    THealthVerdict cut = counted;
    cut.CutByStart = true;
    cut.PcMinusIrigNs.reset();
    cut.OffsetCounted = false;

    const int64_t at = 1'780'000'000 * Second + 5;
    const struct {
        const char* what;
        THealthVerdict verdict;
        std::optional<TTrendPoint> point;
    } cases[] = {
        {"counted", counted, TTrendPoint{at, 42 * Second, -1'500'000, 7, 3, 2, false}},
        {"not counted", waited, TTrendPoint{at, 42 * Second, std::nullopt, 7, 3, 2, false}},
        {"warning", warned, TTrendPoint{at, 42 * Second, -1'500'000, 7, 3, 2, true}},
        {"failed check", failed, TTrendPoint{at, 42 * Second, std::nullopt, 7, 3, 2, true}},
        {"cut by the opening", cut, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrendPointOf(c.verdict), c.point);
    }
}

} // namespace
