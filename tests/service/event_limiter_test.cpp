// The event lines' rate limit: one line a minute per kind, the lines held back
// counted and summed up.

#include "service/event_limiter.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class EventLimiter : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now{100s};
    TEventLimiter limiter{60s, [this] {
                              return now;
                          }};
};

TEST_F(EventLimiter, FirstLineOfEachKindPasses) {
    EXPECT_EQ(limiter.Offer("port", "port opened"), "port opened");
    EXPECT_EQ(limiter.Offer("log", "log not written"), "log not written");
    EXPECT_EQ(limiter.Offer("port", "port closed"), std::nullopt)
        << "the same kind within the minute waits";
    EXPECT_EQ(limiter.Offer("jump", "time jumped"), "time jumped") << "kinds are independent";
}

TEST_F(EventLimiter, NextLineAfterTheMinuteCountsThoseHeldBack) {
    ASSERT_TRUE(limiter.Offer("missing", "a"));
    now += 10s;
    EXPECT_FALSE(limiter.Offer("missing", "b"));
    now += 49s;
    EXPECT_FALSE(limiter.Offer("missing", "c")) << "59 s after the printed line";
    now += 1s;
    EXPECT_EQ(limiter.Offer("missing", "d"), "d (2 more such lines held back before this one)");
    now += 60s;
    EXPECT_EQ(limiter.Offer("missing", "e"), "e") << "the count starts afresh";
    now += 1s;
    EXPECT_FALSE(limiter.Offer("missing", "f"));
    now += 60s;
    EXPECT_EQ(limiter.Offer("missing", "g"), "g (1 more such line held back before this one)");
}

TEST_F(EventLimiter, DueSummaryTellsTheLastLineHeldBackAndHowOld) {
    ASSERT_TRUE(limiter.Offer("port", "port closed"));
    ASSERT_TRUE(limiter.Offer("quality", "quality 5"));
    now += 5s;
    EXPECT_FALSE(limiter.Offer("port", "port open again"));
    now += 5s;
    EXPECT_FALSE(limiter.Offer("quality", "quality 6"));
    EXPECT_FALSE(limiter.Offer("quality", "quality 7"));
    EXPECT_TRUE(limiter.TakeDue().empty()) << "nothing is due within the minute";

    now += 50s;
    const auto due = limiter.TakeDue();
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].Kind, "port");
    EXPECT_EQ(due[0].Line, "port open again (55 s ago; held back)");
    EXPECT_EQ(due[1].Kind, "quality");
    EXPECT_EQ(due[1].Line, "quality 7 (50 s ago; the last of 2 such lines held back)");
    EXPECT_TRUE(limiter.TakeDue().empty()) << "each held-back line is told once";

    // The summary was the kind's line for this minute.
    now += 1s;
    EXPECT_FALSE(limiter.Offer("port", "port closed"));
    now += 59s;
    EXPECT_EQ(limiter.TakeDue().size(), 1u);
}

TEST_F(EventLimiter, KindWithNothingHeldBackHasNoSummary) {
    ASSERT_TRUE(limiter.Offer("port", "port opened"));
    now += 600s;
    EXPECT_TRUE(limiter.TakeDue().empty());
    EXPECT_EQ(limiter.Offer("port", "port closed"), "port closed");
}

TEST(EventLimiterInterval, OtherIntervalsAndTheRealClock) {
    std::chrono::steady_clock::time_point now{};
    TEventLimiter everySecond(1s, [&now] { return now; });
    EXPECT_TRUE(everySecond.Offer("x", "1"));
    now += 999ms;
    EXPECT_FALSE(everySecond.Offer("x", "2"));
    now += 1ms;
    EXPECT_EQ(everySecond.Offer("x", "3"), "3 (1 more such line held back before this one)");

    TEventLimiter real;
    EXPECT_TRUE(real.Offer("x", "first"));
    EXPECT_FALSE(real.Offer("x", "second")) << "a minute by default";
}

} // namespace
