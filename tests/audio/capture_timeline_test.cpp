// The capture timeline on readings as sound cards give them: a USB card's
// late pointer, a PCI card's exact one, a card that lost samples without
// saying so, an overrun, a device faster than real time (a file), a stray
// late reading, and the real-time clock stepped.

#include "audio/capture_timeline.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr double kRate = 48000.0;
constexpr int64_t kStartNs = 5'000'000'000'000; // the PC's uptime when capture began
constexpr int64_t kOffsetNs = 1'735'689'540'000'000'000 - kStartNs;
constexpr double kSampleNs = 1e9 / kRate;

// A card whose clock runs `ppm` off the PC's: sample k reached the converter
// at kStartNs + k / (kRate * (1 + ppm 10^-6)). A reading names the sample at
// the converter then, so it comes up to a sample (21 us) late on its own.
struct TCard {
    double Ppm = 0.0;

    double TrueNs(int64_t sample) const {
        return static_cast<double>(kStartNs) +
               static_cast<double>(sample) * 1e9 / (kRate * (1.0 + Ppm * 1e-6));
    }
    // The sample at the converter at a time (of the PC's monotonic clock).
    int64_t SampleAt(double ns) const {
        return static_cast<int64_t>(
            std::floor((ns - static_cast<double>(kStartNs)) * kRate * (1.0 + Ppm * 1e-6) / 1e9));
    }
};

struct TScatterCase {
    const char* Name;
    double Ppm;
    double LateMs; // each reading late by up to this, uniformly
    double ToleranceUs;
};

// A PCI card reads its pointer to the sample; a USB card's pointer moves a
// packet (1 ms) at a time, so its readings come up to that late.
const TScatterCase kScatter[] = {
    {"PciCard", 120.0, 0.0, 5.0},
    {"UsbCard", -180.0, 1.0, 150.0},
    {"UsbCardWithLongPackets", 60.0, 8.0, 1200.0},
};

class TimelineScatter : public testing::TestWithParam<TScatterCase> {};

TEST_P(TimelineScatter, TimesEverySampleWhereTheCardTookIt) {
    const TScatterCase& c = GetParam();
    const TCard card{c.Ppm};
    TCaptureTimeline timeline(kRate);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> late(0.0, c.LateMs * 1e6);
    // A read every 20 ms of the PC's clock, for 12 s.
    for (int i = 0; i < 600; ++i) {
        const double readNs = static_cast<double>(kStartNs) + 5e6 + i * 20e6;
        const double pointerNs = readNs - late(random);
        timeline.Add(card.SampleAt(pointerNs), std::llround(readNs), kOffsetNs);
        if (i >= 100) {
            // The next read's first sample, and one a second back.
            for (const int64_t sample : {card.SampleAt(readNs), card.SampleAt(readNs - 1e9)}) {
                EXPECT_NEAR(static_cast<double>(timeline.MonotonicNs(sample)), card.TrueNs(sample),
                            c.ToleranceUs * 1e3)
                    << "read " << i;
            }
        }
    }
    EXPECT_EQ(timeline.Timing(), ECaptureTiming::Timestamps);
    EXPECT_EQ(timeline.Jumps(), 0);
    EXPECT_EQ(timeline.LostSamples(), 0);
    // Most readings lie within the packet above the line (a sample's 21 us above it at least).
    EXPECT_NEAR(timeline.SpreadUs(), 0.95 * c.LateMs * 1e3, 0.1 * c.LateMs * 1e3 + 25.0);
}

INSTANTIATE_TEST_SUITE_P(Cards, TimelineScatter, testing::ValuesIn(kScatter),
                         [](const testing::TestParamInfo<TScatterCase>& info) {
                             return std::string(info.param.Name);
                         });

// Reads every 20 ms from `fromNs` for `seconds`, each reading naming the
// sample at the converter `lostSamples` earlier than the card's count.
void ReadFor(TCaptureTimeline& timeline, const TCard& card, double fromNs, double seconds,
             int64_t lostSamples = 0) {
    for (double ns = fromNs; ns < fromNs + seconds * 1e9; ns += 20e6) {
        timeline.Add(card.SampleAt(ns) - lostSamples, std::llround(ns), kOffsetNs);
    }
}

// 30 ms of samples lost without an overrun (the readings after it are 30 ms
// late for the samples they count): a new line, the loss counted.
TEST(Timeline, StartsANewLineWhenSamplesGoMissingUnannounced) {
    const TCard card{75.0};
    TCaptureTimeline timeline(kRate);
    ReadFor(timeline, card, kStartNs + 1e6, 3.0);
    const int64_t lost = 1440;
    ReadFor(timeline, card, kStartNs + 3e9, 2.0, lost);
    EXPECT_EQ(timeline.Jumps(), 1);
    EXPECT_NEAR(static_cast<double>(timeline.LostSamples()), lost, 2.0);
    EXPECT_EQ(timeline.Timing(), ECaptureTiming::Timestamps);
    const int64_t counted = card.SampleAt(kStartNs + 4.5e9) - lost;
    EXPECT_NEAR(static_cast<double>(timeline.MonotonicNs(counted)), card.TrueNs(counted + lost),
                kSampleNs);
}

// An overrun: the stream starts again 0.6 s later; the line follows at once.
TEST(Timeline, FollowsARestartAndCountsTheSamplesItLost) {
    const TCard card{-40.0};
    TCaptureTimeline timeline(kRate);
    ReadFor(timeline, card, kStartNs + 1e6, 2.0);
    const int64_t read = card.SampleAt(kStartNs + 2e9);
    timeline.Restart();
    const int64_t lost = card.SampleAt(kStartNs + 2.6e9) - read;
    ReadFor(timeline, card, kStartNs + 2.6e9, 1.0, lost);
    EXPECT_EQ(timeline.Jumps(), 0);
    EXPECT_NEAR(static_cast<double>(timeline.LostSamples()), static_cast<double>(lost), 2.0);
    EXPECT_NEAR(static_cast<double>(timeline.MonotonicNs(read)), card.TrueNs(read + lost),
                kSampleNs);
}

// A reading that a stalled machine took 100 ms late changes nothing.
TEST(Timeline, LeavesOutAStrayLateReading) {
    const TCard card{10.0};
    TCaptureTimeline timeline(kRate);
    ReadFor(timeline, card, kStartNs + 1e6, 2.0);
    timeline.Add(card.SampleAt(kStartNs + 2e9), kStartNs + 2'100'000'000, kOffsetNs);
    ReadFor(timeline, card, kStartNs + 2.02e9, 1.0);
    EXPECT_EQ(timeline.Jumps(), 0);
    EXPECT_EQ(timeline.Timing(), ECaptureTiming::Timestamps);
    const int64_t sample = card.SampleAt(kStartNs + 2.5e9);
    EXPECT_NEAR(static_cast<double>(timeline.MonotonicNs(sample)), card.TrueNs(sample), kSampleNs);
}

// A file served as a device: seconds of samples within a millisecond. The
// timestamps time nothing; the samples are counted from the first reading.
TEST(Timeline, CountsSamplesFromADeviceFasterThanRealTime) {
    TCaptureTimeline timeline(kRate);
    for (int i = 0; i < 40; ++i) {
        timeline.Add(i * 4800, kStartNs + i * 20'000, kOffsetNs);
    }
    EXPECT_EQ(timeline.Timing(), ECaptureTiming::SampleCount);
    EXPECT_EQ(timeline.Jumps(), 0);
    EXPECT_EQ(timeline.MonotonicNs(96000), kStartNs + 2'000'000'000);
    EXPECT_EQ(timeline.RealtimeNs(timeline.MonotonicNs(0)), kStartNs + kOffsetNs);
}

// The real-time clock stepped 0.25 s forward between two reads: times before
// the step keep the old offset, times after it take the new one; the
// monotonic line is not disturbed.
TEST(Timeline, PutsTimesOnTheRealTimeClockAcrossAStep) {
    const TCard card{0.0};
    TCaptureTimeline timeline(kRate);
    ReadFor(timeline, card, kStartNs + 1e6, 1.0);
    const int64_t step = 250'000'000;
    for (double ns = kStartNs + 1.001e9; ns < kStartNs + 2e9; ns += 20e6) {
        timeline.Add(card.SampleAt(ns), std::llround(ns), kOffsetNs + step);
    }
    EXPECT_EQ(timeline.Jumps(), 0);
    EXPECT_EQ(timeline.RealtimeNs(kStartNs + 500'000'000), kStartNs + 500'000'000 + kOffsetNs);
    EXPECT_EQ(timeline.RealtimeNs(kStartNs + 1'500'000'000),
              kStartNs + 1'500'000'000 + kOffsetNs + step);
}

} // namespace
