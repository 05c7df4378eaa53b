// The simulated device's stream: boundaries, and the line faults on request.

#include "sim/frame_expectations.h"
#include "sim/stream_receiver.h"
#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/packetizer.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kStart = 1735689599; // 2024-12-31T23:59:59Z

std::vector<TSentFrame> Frames(const TLineFaults& faults, int count,
                               const TControlFields& control = {}) {
    TDeviceStream stream(control, faults);
    std::vector<TSentFrame> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(stream.Next(kStart + i));
    }
    return frames;
}

std::string Bytes(const std::vector<TSentFrame>& frames) {
    std::string bytes;
    for (const TSentFrame& frame : frames) {
        bytes += frame.Bytes;
    }
    return bytes;
}

TEST(TDeviceStream, SendsEachFrameAsPacketsThenTheBoundary) {
    const auto frames = Frames({}, 3);
    for (const TSentFrame& frame : frames) {
        ASSERT_FALSE(frame.Packets.empty());
        EXPECT_EQ(frame.Packets.back(), kBoundaryPacket);
        EXPECT_EQ(frame.FrameText, EncodeFrame(UtcTimeFromSeconds(frame.UtcSeconds), {}));
        EXPECT_EQ(frame.Bytes.front(), '\n');
    }
    const ReceivedStream received = ReceiveStream(Bytes(frames));
    ASSERT_EQ(received.frames.size(), 3u);
    EXPECT_EQ(WithoutParity(received.frames[0]), ExpectedFrame(24, 366, 23, 59, 59));
    EXPECT_EQ(WithoutParity(received.frames[1]), ExpectedFrame(25, 1, 0, 0, 0));
    EXPECT_EQ(WithoutParity(received.frames[2]), ExpectedFrame(25, 1, 0, 0, 1));
}

TEST(TDeviceStream, LineFaultsThatKeepTheFramesReadable) {
    const ReceivedStream clean = ReceiveStream(Bytes(Frames({}, 4)));
    TLineFaults faults;
    faults.LeadingGarbage = true;
    faults.NulBytes = true;
    faults.EmptyPacket = true;
    const auto frames = Frames(faults, 4);
    const std::string bytes = Bytes(frames);

    // Garbage only before the first line feed, with a 0xB0 among it.
    const std::string beforeFirstPacket = bytes.substr(0, bytes.find('\n'));
    EXPECT_EQ(beforeFirstPacket, kLeadingGarbage);
    EXPECT_NE(beforeFirstPacket.find('\xB0'), std::string::npos);
    EXPECT_EQ(frames[1].Bytes.front(), '\n');

    // An empty packet between frames, none ahead of the first.
    EXPECT_NE(frames[0].Packets.front(), "");
    EXPECT_EQ(frames[1].Packets.front(), "");
    EXPECT_EQ(frames[1].Bytes.substr(0, 2), "\n\r");

    // NULs inside packets stand for zero bits: the values stay those of the clean frames.
    EXPECT_NE(frames[0].FrameText.find('\0'), std::string::npos);
    const ReceivedStream received = ReceiveStream(bytes);
    EXPECT_EQ(received.frames, clean.frames);
}

TEST(TDeviceStream, DropsTheBoundaryAfterEveryNthFrame) {
    TLineFaults faults;
    faults.DropBoundaryEvery = 2;
    const auto frames = Frames(faults, 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].Boundary, i % 2 == 0) << i;
        EXPECT_EQ(frames[i].Packets.back() == kBoundaryPacket, frames[i].Boundary) << i;
    }
    // The second frame runs into the third, which the receiver never sees on its own;
    // the fourth waits for a boundary that has not come yet.
    const ReceivedStream received = ReceiveStream(Bytes(frames));
    ASSERT_EQ(received.frames.size(), 2u);
    EXPECT_EQ(received.frames[0].SBS, 86399);
    EXPECT_EQ(received.frames[1].SBS, 0);
}

TEST(TDeviceStream, SkippedFramesSendNothingAndLineFaultsCountOnlyFramesSent) {
    TDeviceStream stream({}, {.LeadingGarbage = true, .DropBoundaryEvery = 2, .EmptyPacket = true},
                         {.SkipEvery = 2});
    std::vector<TSentFrame> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(stream.Next(kStart + i));
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].Sent, i % 2 == 0);
        EXPECT_EQ(frames[i].Time.Second,
                  UtcTimeFromSeconds(kStart + static_cast<int64_t>(i)).Second);
        if (!frames[i].Sent) {
            EXPECT_TRUE(frames[i].Bytes.empty());
            EXPECT_TRUE(frames[i].Packets.empty());
        }
    }
    // Garbage ahead of the first frame sent, an empty packet ahead of the next ones,
    // and the boundary left out after the second and fourth frame sent, not frame 1.
    EXPECT_TRUE(frames[0].Bytes.starts_with(kLeadingGarbage));
    EXPECT_EQ(frames[2].Packets.front(), "");
    EXPECT_TRUE(frames[0].Boundary);
    EXPECT_FALSE(frames[2].Boundary);
    EXPECT_TRUE(frames[4].Boundary);
}

TEST(TDeviceStream, FlipsBitsDeterministicallyBySeed) {
    const auto clean = Frames({}, 3);
    const auto flipAll = Frames({.FlipRate = 1.0}, 3);
    for (size_t i = 0; i < clean.size(); ++i) {
        ASSERT_EQ(flipAll[i].FrameText.size(), clean[i].FrameText.size());
        for (size_t c = 0; c < clean[i].FrameText.size(); ++c) {
            const char before = clean[i].FrameText[c];
            const char expected = before == 'M' ? 'M' : before == '0' ? '1' : '0';
            EXPECT_EQ(flipAll[i].FrameText[c], expected);
        }
    }
    EXPECT_EQ(Bytes(Frames({.FlipRate = 0.0}, 3)), Bytes(clean));
    const std::string seeded = Bytes(Frames({.FlipRate = 0.1, .Seed = 7}, 3));
    EXPECT_NE(seeded, Bytes(clean));
    EXPECT_EQ(seeded, Bytes(Frames({.FlipRate = 0.1, .Seed = 7}, 3)));
    EXPECT_NE(seeded, Bytes(Frames({.FlipRate = 0.1, .Seed = 8}, 3)));
}

} // namespace
