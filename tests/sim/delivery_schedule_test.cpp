// When the simulated device's bytes reach the reader under each timing model:
// the bytes always those of the stream, in order, only their times change.

#include "tools/irigsim/delivery_schedule.h"
#include "tools/irigsim/packetizer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int64_t kStart = 1735689598; // 2024-12-31T23:59:58Z
constexpr int64_t kMs = kNanosPerMilli;
constexpr int64_t kS = kNanosPerSecond;

std::vector<TSentFrame> Frames(int count, const TLineFaults& line = {},
                               const TDeviceFaults& device = {}) {
    TDeviceStream stream({}, line, device);
    std::vector<TSentFrame> frames;
    for (int n = 0; n < count; ++n) {
        frames.push_back(stream.Next(kStart + n));
    }
    return frames;
}

std::string AllBytes(const std::vector<TSentFrame>& frames) {
    std::string bytes;
    for (const TSentFrame& frame : frames) {
        bytes += frame.Bytes;
    }
    return bytes;
}

std::string AllBytes(const std::vector<TDelivery>& deliveries) {
    std::string bytes;
    for (const TDelivery& delivery : deliveries) {
        bytes += delivery.Bytes;
    }
    return bytes;
}

// The delivery time of every byte, in the order sent.
std::vector<int64_t> ByteTimes(const std::vector<TDelivery>& deliveries) {
    std::vector<int64_t> times;
    for (const TDelivery& delivery : deliveries) {
        times.insert(times.end(), delivery.Bytes.size(), delivery.AtNs);
    }
    return times;
}

void ExpectOrderedAndComplete(const std::vector<TDelivery>& deliveries,
                              const std::vector<TSentFrame>& frames) {
    EXPECT_EQ(AllBytes(deliveries), AllBytes(frames));
    for (size_t i = 1; i < deliveries.size(); ++i) {
        EXPECT_LT(deliveries[i - 1].AtNs, deliveries[i].AtNs) << i;
    }
    for (const TDelivery& delivery : deliveries) {
        EXPECT_FALSE(delivery.Bytes.empty());
    }
}

// The bit after which each packet of a clean frame is complete: every group of
// ten bits ending in a marker goes out as its first four bits and the rest.
const std::vector<int64_t> kPacketEndBits = {4,  9,  13, 19, 23, 29, 33, 39, 43, 49,
                                             53, 59, 63, 69, 73, 79, 83, 89, 93, 99};

TEST(TDeliverySchedule, WholeFramesAtTheirSecond) {
    const auto frames = Frames(4, {}, {.SkipEvery = 3});
    const auto deliveries = ScheduleDeliveries(frames, {});
    ExpectOrderedAndComplete(deliveries, frames);
    EXPECT_EQ(deliveries, (std::vector<TDelivery>{{kStart * kS, frames[0].Bytes},
                                                  {(kStart + 1) * kS, frames[1].Bytes},
                                                  {(kStart + 3) * kS, frames[3].Bytes}}));
    // A fixed delay moves every delivery alike.
    const auto delayed = ScheduleDeliveries(frames, {.DelayMs = 250});
    ASSERT_EQ(delayed.size(), deliveries.size());
    for (size_t i = 0; i < delayed.size(); ++i) {
        EXPECT_EQ(delayed[i].AtNs, deliveries[i].AtNs + 250 * kMs);
        EXPECT_EQ(delayed[i].Bytes, deliveries[i].Bytes);
    }
}

TEST(TDeliverySchedule, StreamSendsEachPacketAtItsLastBitAndTheBoundaryOnTheNextMark) {
    const auto frames = Frames(3);
    const auto deliveries = ScheduleDeliveries(frames, {.Pacing = EFramePacing::Stream});
    ExpectOrderedAndComplete(deliveries, frames);
    std::vector<TDelivery> expected;
    for (const TSentFrame& frame : frames) {
        const int64_t onTime = frame.UtcSeconds * kS;
        ASSERT_EQ(frame.Packets.size(), kPacketEndBits.size() + 1);
        for (size_t i = 0; i < kPacketEndBits.size(); ++i) {
            expected.push_back(
                {onTime + kPacketEndBits[i] * 10 * kMs, WirePacket(frame.Packets[i])});
        }
        // The boundary of the frame due at T comes at the on-time mark T + 1 s.
        expected.push_back({(frame.UtcSeconds + 1) * kS, WirePacket(kBoundaryPacket)});
    }
    EXPECT_EQ(deliveries, expected);
}

TEST(TDeliverySchedule, StreamSendsWhatCarriesNoBitsAtTheOnTimeMark) {
    const auto frames = Frames(2, {.LeadingGarbage = true, .EmptyPacket = true});
    const auto deliveries = ScheduleDeliveries(frames, {.Pacing = EFramePacing::Stream});
    ExpectOrderedAndComplete(deliveries, frames);
    // The garbage at the first mark, alone; the empty packet ahead of the second
    // frame right behind the first frame's boundary, at the second mark.
    ASSERT_GE(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0], (TDelivery{kStart * kS, std::string(kLeadingGarbage)}));
    EXPECT_EQ(deliveries[1].AtNs, kStart * kS + 40 * kMs);
    const TDelivery atSecondMark{(kStart + 1) * kS, "\nM\r\n\r"};
    EXPECT_NE(std::find(deliveries.begin(), deliveries.end(), atSecondMark), deliveries.end());
}

TEST(TDeliverySchedule, ChunksGoOutOnlyAtMultiplesWithEverythingPending) {
    const auto frames = Frames(3);
    for (const EFramePacing pacing : {EFramePacing::Whole, EFramePacing::Stream}) {
        SCOPED_TRACE(pacing == EFramePacing::Whole ? "whole" : "stream");
        const auto plain = ScheduleDeliveries(frames, {.Pacing = pacing, .DelayMs = 3});
        const auto chunked =
            ScheduleDeliveries(frames, {.Pacing = pacing, .DelayMs = 3, .ChunkMs = 16});
        ExpectOrderedAndComplete(chunked, frames);
        // Each byte at the first multiple of 16 ms at or after its unchunked time.
        std::vector<int64_t> expected = ByteTimes(plain);
        for (int64_t& t : expected) {
            t = (t + 16 * kMs - 1) / (16 * kMs) * (16 * kMs);
        }
        EXPECT_EQ(ByteTimes(chunked), expected);
        for (const TDelivery& delivery : chunked) {
            EXPECT_EQ(delivery.AtNs % (16 * kMs), 0);
        }
    }
    // By hand: the first packet (bit 4, 40 ms) and the second (bit 9, 90 ms) of the
    // stream, 3 ms later, at 48 ms and 96 ms past the mark, which is a multiple.
    const auto chunked =
        ScheduleDeliveries(frames, {.Pacing = EFramePacing::Stream, .DelayMs = 3, .ChunkMs = 16});
    ASSERT_EQ(kStart * kS % (16 * kMs), 0);
    EXPECT_EQ(chunked[0].AtNs, kStart * kS + 48 * kMs);
    EXPECT_EQ(chunked[1].AtNs, kStart * kS + 96 * kMs);
}

TEST(TDeliverySchedule, JitterDelaysWithinItsBoundKeepingTheOrder) {
    const auto frames = Frames(5, {.NulBytes = true});
    for (const EFramePacing pacing : {EFramePacing::Whole, EFramePacing::Stream}) {
        SCOPED_TRACE(pacing == EFramePacing::Whole ? "whole" : "stream");
        const auto plain = ScheduleDeliveries(frames, {.Pacing = pacing});
        const TTimingModel model{.Pacing = pacing, .JitterMs = 300, .Seed = 5};
        const auto jittered = ScheduleDeliveries(frames, model);
        ExpectOrderedAndComplete(jittered, frames);
        const std::vector<int64_t> before = ByteTimes(plain);
        const std::vector<int64_t> after = ByteTimes(jittered);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_GE(after[i], before[i]) << i;
            ASSERT_LE(after[i], before[i] + 300 * kMs) << i;
        }
        EXPECT_NE(after, before);
        EXPECT_EQ(ScheduleDeliveries(frames, model), jittered);
        TTimingModel otherSeed = model;
        otherSeed.Seed = 6;
        EXPECT_NE(ScheduleDeliveries(frames, otherSeed), jittered);
    }
}

struct StallCase {
    const char* name;
    std::vector<TStall> stalls;
    // Frames (whole, at kStart + n) in each delivery, and its time past kStart in ms.
    std::vector<std::pair<int64_t, std::vector<int>>> deliveries;
};

const StallCase kStallCases[] = {
    {"silence from a frame's second, then all at once with the frame due at the end",
     {{.AtNs = (kStart + 2) * kS, .DurationNs = 3 * kS}},
     {{0, {0}}, {1000, {1}}, {5000, {2, 3, 4, 5}}, {6000, {6}}}},
    {"a stall between seconds ends between them",
     {{.AtNs = (kStart + 2) * kS + 500 * kMs, .DurationNs = 2 * kS}},
     {{0, {0}}, {1000, {1}}, {2000, {2}}, {4500, {3, 4}}, {5000, {5}}, {6000, {6}}}},
    {"a stall that ends inside another hands its bytes on",
     {{.AtNs = (kStart + 3) * kS, .DurationNs = 3 * kS},
      {.AtNs = (kStart + 1) * kS, .DurationNs = 2500 * kMs}},
     {{0, {0}}, {6000, {1, 2, 3, 4, 5, 6}}}},
};

TEST(TDeliverySchedule, StallsHoldEverythingBackThenDeliverItAtOnce) {
    const auto frames = Frames(7);
    for (const StallCase& c : kStallCases) {
        SCOPED_TRACE(c.name);
        std::vector<TDelivery> expected;
        for (const auto& [ms, frameNumbers] : c.deliveries) {
            TDelivery delivery{.AtNs = kStart * kS + ms * kMs, .Bytes = {}};
            for (const int n : frameNumbers) {
                delivery.Bytes += frames[static_cast<size_t>(n)].Bytes;
            }
            expected.push_back(delivery);
        }
        EXPECT_EQ(ScheduleDeliveries(frames, {.Stalls = c.stalls}), expected);
    }
}

TEST(TDeliverySchedule, AStalledStreamComesOutAtTheStallsEnd) {
    const auto frames = Frames(4);
    const TStall stall{.AtNs = (kStart + 1) * kS + 500 * kMs, .DurationNs = 2 * kS};
    const auto deliveries = ScheduleDeliveries(
        frames, {.Pacing = EFramePacing::Stream, .ChunkMs = 16, .Stalls = {stall}});
    ExpectOrderedAndComplete(deliveries, frames);
    const int64_t end = stall.AtNs + stall.DurationNs;
    for (const TDelivery& delivery : deliveries) {
        EXPECT_FALSE(delivery.AtNs >= stall.AtNs && delivery.AtNs < end) << delivery.AtNs;
    }
    // Everything that fell due in the stall, at its end: the rest of frame 1, all
    // of frame 2 and frame 3 up to its packet that ends with bit 43 (3.43 s past
    // the start, chunked to 3.44 s); bit 49 comes at 3.49 s, chunked to 3.504 s.
    const auto atEnd = std::find_if(deliveries.begin(), deliveries.end(),
                                    [&](const TDelivery& d) { return d.AtNs == end; });
    ASSERT_NE(atEnd, deliveries.end());
    EXPECT_NE(atEnd->Bytes.find(frames[2].Bytes), std::string::npos);
    EXPECT_TRUE(atEnd->Bytes.ends_with(WirePacket(frames[3].Packets[8])));
    ASSERT_NE(std::next(atEnd), deliveries.end());
    EXPECT_EQ(*std::next(atEnd), (TDelivery{end + 4 * kMs, WirePacket(frames[3].Packets[9])}));
}

// A simulated day on an injected clock, frame by frame as a monitor test feeds it:
// deliveries come out as soon as they are settled, never more than a frame behind.
TEST(TDeliverySchedule, ADayStreamsThroughFrameByFrame) {
    constexpr int64_t kDay = 86400;
    TDeviceStream stream({}, {.NulBytes = true}, {.SkipEvery = 1000});
    TDeliverySchedule schedule({.Pacing = EFramePacing::Stream,
                                .JitterMs = 5,
                                .ChunkMs = 16,
                                .Stalls = {{.AtNs = (kStart + 3600) * kS, .DurationNs = 30 * kS}}});
    int64_t clockNs = INT64_MIN;
    size_t delivered = 0;
    size_t sent = 0;
    const auto deliver = [&] {
        while (const std::optional<TDelivery> d = schedule.Take()) {
            ASSERT_GT(d->AtNs, clockNs);
            clockNs = d->AtNs;
            delivered += d->Bytes.size();
        }
    };
    for (int64_t n = 0; n < kDay; ++n) {
        const TSentFrame frame = stream.Next(kStart + n);
        sent += frame.Bytes.size();
        schedule.Add(frame);
        deliver();
        // Only the last frame's packets may wait for more, but in the stall.
        if (n < 3600 || n > 3631) {
            ASSERT_LE(sent - delivered, frame.Bytes.size() + 100) << n;
        }
    }
    schedule.Finish();
    deliver();
    EXPECT_EQ(delivered, sent);
    // The last boundary at the mark after the last frame, chunked and jittered.
    EXPECT_GE(clockNs, (kStart + kDay) * kS);
    EXPECT_LE(clockNs, (kStart + kDay) * kS + 21 * kMs);
}

} // namespace
