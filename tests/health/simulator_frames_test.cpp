// Frames from the simulator's encoder pass every check, over the ends of a
// day and a year, and their times follow on.

#include "monitor_feed.h"
#include "tools/irigsim/irig_encoder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(SimulatorFrames, PassEveryCheckAndFollowOn) {
    const TControlFields control{.TimeQuality = 3, .ContinuousTimeQuality = 2};
    for (const char* start :
         {"2026-12-31T23:59:50Z", "2028-12-31T23:59:58Z", "2026-06-30T12:59:58Z"}) {
        TMonitorFeed feed({.LatencyCorrectionMs = 1000});
        const int64_t first = UnixSeconds(start);
        for (int64_t s = first; s < first + 15; ++s) {
            feed.SetRealtime((s + 1) * NanosPerSecond + 4 * NanosPerMs);
            const THealthVerdict verdict =
                feed.Send(Widen(EncodeFrame(UtcTimeFromSeconds(s), control)));
            EXPECT_EQ(FailedNames(verdict), "") << start << " + " << s - first;
            EXPECT_EQ(verdict.FrameUtc, (TUtcSecond{s, false}));
            EXPECT_EQ(verdict.PcMinusIrigNs, 4 * NanosPerMs);
            EXPECT_EQ(verdict.Quality, EQualityLevel::Good);
        }
        EXPECT_EQ(feed.monitor.SinceStart().GoodFrames, 15u);
    }
}

} // namespace
