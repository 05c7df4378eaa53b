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

std::vector<SentFrame> Frames(int count, const LineFaults& line = {},
                              const DeviceFaults& device = {}) {
    DeviceStream stream({}, line, device);
    std::vector<SentFrame> frames;
    for (int n = 0; n < count; ++n) {
        frames.push_back(stream.Next(kStart + n));
    }
    return frames;
}

std::string AllBytes(const std::vector<SentFrame>& frames) {
    std::string bytes;
    for (const SentFrame& frame : frames) {
        bytes += frame.bytes;
    }
    return bytes;
}

std::string AllBytes(const std::vector<Delivery>& deliveries) {
    std::string bytes;
    for (const Delivery& delivery : deliveries) {
        bytes += delivery.bytes;
    }
    return bytes;
}

// The delivery time of every byte, in the order sent.
std::vector<int64_t> ByteTimes(const std::vector<Delivery>& deliveries) {
    std::vector<int64_t> times;
    for (const Delivery& delivery : deliveries) {
        times.insert(times.end(), delivery.bytes.size(), delivery.atNs);
    }
    return times;
}

void ExpectOrderedAndComplete(const std::vector<Delivery>& deliveries,
                              const std::vector<SentFrame>& frames) {
    EXPECT_EQ(AllBytes(deliveries), AllBytes(frames));
    for (size_t i = 1; i < deliveries.size(); ++i) {
        EXPECT_LT(deliveries[i - 1].atNs, deliveries[i].atNs) << i;
    }
    for (const Delivery& delivery : deliveries) {
        EXPECT_FALSE(delivery.bytes.empty());
    }
}

// The bit after which each packet of a clean frame is complete: every group of
// ten bits ending in a marker goes out as its first four bits and the rest.
const std::vector<int64_t> kPacketEndBits = {4,  9,  13, 19, 23, 29, 33, 39, 43, 49,
                                             53, 59, 63, 69, 73, 79, 83, 89, 93, 99};

TEST(DeliverySchedule, WholeFramesAtTheirSecond) {
    const auto frames = Frames(4, {}, {.skipEvery = 3});
    const auto deliveries = ScheduleDeliveries(frames, {});
    ExpectOrderedAndComplete(deliveries, frames);
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{kStart * kS, frames[0].bytes},
                                                 {(kStart + 1) * kS, frames[1].bytes},
                                                 {(kStart + 3) * kS, frames[3].bytes}}));
    // A fixed delay moves every delivery alike.
    const auto delayed = ScheduleDeliveries(frames, {.delayMs = 250});
    ASSERT_EQ(delayed.size(), deliveries.size());
    for (size_t i = 0; i < delayed.size(); ++i) {
        EXPECT_EQ(delayed[i].atNs, deliveries[i].atNs + 250 * kMs);
        EXPECT_EQ(delayed[i].bytes, deliveries[i].bytes);
    }
}

TEST(DeliverySchedule, StreamSendsEachPacketAtItsLastBitAndTheBoundaryOnTheNextMark) {
    const auto frames = Frames(3);
    const auto deliveries = ScheduleDeliveries(frames, {.pacing = EFramePacing::Stream});
    ExpectOrderedAndComplete(deliveries, frames);
    std::vector<Delivery> expected;
    for (const SentFrame& frame : frames) {
        const int64_t onTime = frame.utcSeconds * kS;
        ASSERT_EQ(frame.packets.size(), kPacketEndBits.size() + 1);
        for (size_t i = 0; i < kPacketEndBits.size(); ++i) {
            expected.push_back(
                {onTime + kPacketEndBits[i] * 10 * kMs, WirePacket(frame.packets[i])});
        }
        // The boundary of the frame due at T comes at the on-time mark T + 1 s.
        expected.push_back({(frame.utcSeconds + 1) * kS, WirePacket(kBoundaryPacket)});
    }
    EXPECT_EQ(deliveries, expected);
}

TEST(DeliverySchedule, StreamSendsWhatCarriesNoBitsAtTheOnTimeMark) {
    const auto frames = Frames(2, {.leadingGarbage = true, .emptyPacket = true});
    const auto deliveries = ScheduleDeliveries(frames, {.pacing = EFramePacing::Stream});
    ExpectOrderedAndComplete(deliveries, frames);
    // The garbage at the first mark, alone; the empty packet ahead of the second
    // frame right behind the first frame's boundary, at the second mark.
    ASSERT_GE(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0], (Delivery{kStart * kS, std::string(kLeadingGarbage)}));
    EXPECT_EQ(deliveries[1].atNs, kStart * kS + 40 * kMs);
    const Delivery atSecondMark{(kStart + 1) * kS, "\nM\r\n\r"};
    EXPECT_NE(std::find(deliveries.begin(), deliveries.end(), atSecondMark), deliveries.end());
}

TEST(DeliverySchedule, ChunksGoOutOnlyAtMultiplesWithEverythingPending) {
    const auto frames = Frames(3);
    for (const EFramePacing pacing : {EFramePacing::Whole, EFramePacing::Stream}) {
        SCOPED_TRACE(pacing == EFramePacing::Whole ? "whole" : "stream");
        const auto plain = ScheduleDeliveries(frames, {.pacing = pacing, .delayMs = 3});
        const auto chunked =
            ScheduleDeliveries(frames, {.pacing = pacing, .delayMs = 3, .chunkMs = 16});
        ExpectOrderedAndComplete(chunked, frames);
        // Each byte at the first multiple of 16 ms at or after its unchunked time.
        std::vector<int64_t> expected = ByteTimes(plain);
        for (int64_t& t : expected) {
            t = (t + 16 * kMs - 1) / (16 * kMs) * (16 * kMs);
        }
        EXPECT_EQ(ByteTimes(chunked), expected);
        for (const Delivery& delivery : chunked) {
            EXPECT_EQ(delivery.atNs % (16 * kMs), 0);
        }
    }
    // By hand: the first packet (bit 4, 40 ms) and the second (bit 9, 90 ms) of the
    // stream, 3 ms later, at 48 ms and 96 ms past the mark, which is a multiple.
    const auto chunked =
        ScheduleDeliveries(frames, {.pacing = EFramePacing::Stream, .delayMs = 3, .chunkMs = 16});
    ASSERT_EQ(kStart * kS % (16 * kMs), 0);
    EXPECT_EQ(chunked[0].atNs, kStart * kS + 48 * kMs);
    EXPECT_EQ(chunked[1].atNs, kStart * kS + 96 * kMs);
}

TEST(DeliverySchedule, JitterDelaysWithinItsBoundKeepingTheOrder) {
    const auto frames = Frames(5, {.nulBytes = true});
    for (const EFramePacing pacing : {EFramePacing::Whole, EFramePacing::Stream}) {
        SCOPED_TRACE(pacing == EFramePacing::Whole ? "whole" : "stream");
        const auto plain = ScheduleDeliveries(frames, {.pacing = pacing});
        const TimingModel model{.pacing = pacing, .jitterMs = 300, .seed = 5};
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
        TimingModel otherSeed = model;
        otherSeed.seed = 6;
        EXPECT_NE(ScheduleDeliveries(frames, otherSeed), jittered);
    }
}

struct StallCase {
    const char* name;
    std::vector<Stall> stalls;
    // Frames (whole, at kStart + n) in each delivery, and its time past kStart in ms.
    std::vector<std::pair<int64_t, std::vector<int>>> deliveries;
};

const StallCase kStallCases[] = {
    {"silence from a frame's second, then all at once with the frame due at the end",
     {{.atNs = (kStart + 2) * kS, .durationNs = 3 * kS}},
     {{0, {0}}, {1000, {1}}, {5000, {2, 3, 4, 5}}, {6000, {6}}}},
    {"a stall between seconds ends between them",
     {{.atNs = (kStart + 2) * kS + 500 * kMs, .durationNs = 2 * kS}},
     {{0, {0}}, {1000, {1}}, {2000, {2}}, {4500, {3, 4}}, {5000, {5}}, {6000, {6}}}},
    {"a stall that ends inside another hands its bytes on",
     {{.atNs = (kStart + 3) * kS, .durationNs = 3 * kS},
      {.atNs = (kStart + 1) * kS, .durationNs = 2500 * kMs}},
     {{0, {0}}, {6000, {1, 2, 3, 4, 5, 6}}}},
};

TEST(DeliverySchedule, StallsHoldEverythingBackThenDeliverItAtOnce) {
    const auto frames = Frames(7);
    for (const StallCase& c : kStallCases) {
        SCOPED_TRACE(c.name);
        std::vector<Delivery> expected;
        for (const auto& [ms, frameNumbers] : c.deliveries) {
            Delivery delivery{.atNs = kStart * kS + ms * kMs, .bytes = {}};
            for (const int n : frameNumbers) {
                delivery.bytes += frames[static_cast<size_t>(n)].bytes;
            }
            expected.push_back(delivery);
        }
        EXPECT_EQ(ScheduleDeliveries(frames, {.stalls = c.stalls}), expected);
    }
}

TEST(DeliverySchedule, AStalledStreamComesOutAtTheStallsEnd) {
    const auto frames = Frames(4);
    const Stall stall{.atNs = (kStart + 1) * kS + 500 * kMs, .durationNs = 2 * kS};
    const auto deliveries = ScheduleDeliveries(
        frames, {.pacing = EFramePacing::Stream, .chunkMs = 16, .stalls = {stall}});
    ExpectOrderedAndComplete(deliveries, frames);
    const int64_t end = stall.atNs + stall.durationNs;
    for (const Delivery& delivery : deliveries) {
        EXPECT_FALSE(delivery.atNs >= stall.atNs && delivery.atNs < end) << delivery.atNs;
    }
    // Everything that fell due in the stall, at its end: the rest of frame 1, all
    // of frame 2 and frame 3 up to its packet that ends with bit 43 (3.43 s past
    // the start, chunked to 3.44 s); bit 49 comes at 3.49 s, chunked to 3.504 s.
    const auto atEnd = std::find_if(deliveries.begin(), deliveries.end(),
                                    [&](const Delivery& d) { return d.atNs == end; });
    ASSERT_NE(atEnd, deliveries.end());
    EXPECT_NE(atEnd->bytes.find(frames[2].bytes), std::string::npos);
    EXPECT_TRUE(atEnd->bytes.ends_with(WirePacket(frames[3].packets[8])));
    ASSERT_NE(std::next(atEnd), deliveries.end());
    EXPECT_EQ(*std::next(atEnd), (Delivery{end + 4 * kMs, WirePacket(frames[3].packets[9])}));
}

// A simulated day on an injected clock, frame by frame as a monitor test feeds it:
// deliveries come out as soon as they are settled, never more than a frame behind.
TEST(DeliverySchedule, ADayStreamsThroughFrameByFrame) {
    constexpr int64_t kDay = 86400;
    DeviceStream stream({}, {.nulBytes = true}, {.skipEvery = 1000});
    DeliverySchedule schedule({.pacing = EFramePacing::Stream,
                               .jitterMs = 5,
                               .chunkMs = 16,
                               .stalls = {{.atNs = (kStart + 3600) * kS, .durationNs = 30 * kS}}});
    int64_t clockNs = INT64_MIN;
    size_t delivered = 0;
    size_t sent = 0;
    const auto deliver = [&] {
        while (const std::optional<Delivery> d = schedule.Take()) {
            ASSERT_GT(d->atNs, clockNs);
            clockNs = d->atNs;
            delivered += d->bytes.size();
        }
    };
    for (int64_t n = 0; n < kDay; ++n) {
        const SentFrame frame = stream.Next(kStart + n);
        sent += frame.bytes.size();
        schedule.Add(frame);
        deliver();
        // Only the last frame's packets may wait for more, but in the stall.
        if (n < 3600 || n > 3631) {
            ASSERT_LE(sent - delivered, frame.bytes.size() + 100) << n;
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
