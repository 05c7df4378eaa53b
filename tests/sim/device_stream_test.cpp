// The simulated device's stream: boundaries, and the line faults on request.

#include "sim/frame_expectations.h"
#include "sim/stream_receiver.h"
#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/packetizer.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kStart = 1735689599; // 2024-12-31T23:59:59Z

std::vector<SentFrame> Frames(const LineFaults& faults, int count,
                              const ControlFields& control = {}) {
    DeviceStream stream(control, faults);
    std::vector<SentFrame> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(stream.Next(kStart + i));
    }
    return frames;
}

std::string Bytes(const std::vector<SentFrame>& frames) {
    std::string bytes;
    for (const SentFrame& frame : frames) {
        bytes += frame.bytes;
    }
    return bytes;
}

TEST(DeviceStream, SendsEachFrameAsPacketsThenTheBoundary) {
    const auto frames = Frames({}, 3);
    for (const SentFrame& frame : frames) {
        ASSERT_FALSE(frame.packets.empty());
        EXPECT_EQ(frame.packets.back(), kBoundaryPacket);
        EXPECT_EQ(frame.frameText, EncodeFrame(UtcTimeFromSeconds(frame.utcSeconds), {}));
        EXPECT_EQ(frame.bytes.front(), '\n');
    }
    const ReceivedStream received = ReceiveStream(Bytes(frames));
    ASSERT_EQ(received.frames.size(), 3u);
    EXPECT_EQ(WithoutParity(received.frames[0]), ExpectedFrame(24, 366, 23, 59, 59));
    EXPECT_EQ(WithoutParity(received.frames[1]), ExpectedFrame(25, 1, 0, 0, 0));
    EXPECT_EQ(WithoutParity(received.frames[2]), ExpectedFrame(25, 1, 0, 0, 1));
}

TEST(DeviceStream, LineFaultsThatKeepTheFramesReadable) {
    const ReceivedStream clean = ReceiveStream(Bytes(Frames({}, 4)));
    LineFaults faults;
    faults.leadingGarbage = true;
    faults.nulBytes = true;
    faults.emptyPacket = true;
    const auto frames = Frames(faults, 4);
    const std::string bytes = Bytes(frames);

    // Garbage only before the first line feed, with a 0xB0 among it.
    const std::string beforeFirstPacket = bytes.substr(0, bytes.find('\n'));
    EXPECT_EQ(beforeFirstPacket, kLeadingGarbage);
    EXPECT_NE(beforeFirstPacket.find('\xB0'), std::string::npos);
    EXPECT_EQ(frames[1].bytes.front(), '\n');

    // An empty packet between frames, none ahead of the first.
    EXPECT_NE(frames[0].packets.front(), "");
    EXPECT_EQ(frames[1].packets.front(), "");
    EXPECT_EQ(frames[1].bytes.substr(0, 2), "\n\r");

    // NULs inside packets stand for zero bits: the values stay those of the clean frames.
    EXPECT_NE(frames[0].frameText.find('\0'), std::string::npos);
    const ReceivedStream received = ReceiveStream(bytes);
    EXPECT_EQ(received.frames, clean.frames);
}

TEST(DeviceStream, DropsTheBoundaryAfterEveryNthFrame) {
    LineFaults faults;
    faults.dropBoundaryEvery = 2;
    const auto frames = Frames(faults, 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].boundary, i % 2 == 0) << i;
        EXPECT_EQ(frames[i].packets.back() == kBoundaryPacket, frames[i].boundary) << i;
    }
    // The second frame runs into the third, which the receiver never sees on its own;
    // the fourth waits for a boundary that has not come yet.
    const ReceivedStream received = ReceiveStream(Bytes(frames));
    ASSERT_EQ(received.frames.size(), 2u);
    EXPECT_EQ(received.frames[0].SBS, 86399);
    EXPECT_EQ(received.frames[1].SBS, 0);
}

TEST(DeviceStream, SkippedFramesSendNothingAndLineFaultsCountOnlyFramesSent) {
    DeviceStream stream({}, {.leadingGarbage = true, .dropBoundaryEvery = 2, .emptyPacket = true},
                        {.skipEvery = 2});
    std::vector<SentFrame> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(stream.Next(kStart + i));
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].sent, i % 2 == 0);
        EXPECT_EQ(frames[i].time.second,
                  UtcTimeFromSeconds(kStart + static_cast<int64_t>(i)).second);
        if (!frames[i].sent) {
            EXPECT_TRUE(frames[i].bytes.empty());
            EXPECT_TRUE(frames[i].packets.empty());
        }
    }
    // Garbage ahead of the first frame sent, an empty packet ahead of the next ones,
    // and the boundary left out after the second and fourth frame sent, not frame 1.
    EXPECT_TRUE(frames[0].bytes.starts_with(kLeadingGarbage));
    EXPECT_EQ(frames[2].packets.front(), "");
    EXPECT_TRUE(frames[0].boundary);
    EXPECT_FALSE(frames[2].boundary);
    EXPECT_TRUE(frames[4].boundary);
}

TEST(DeviceStream, FlipsBitsDeterministicallyBySeed) {
    const auto clean = Frames({}, 3);
    const auto flipAll = Frames({.flipRate = 1.0}, 3);
    for (size_t i = 0; i < clean.size(); ++i) {
        ASSERT_EQ(flipAll[i].frameText.size(), clean[i].frameText.size());
        for (size_t c = 0; c < clean[i].frameText.size(); ++c) {
            const char before = clean[i].frameText[c];
            const char expected = before == 'M' ? 'M' : before == '0' ? '1' : '0';
            EXPECT_EQ(flipAll[i].frameText[c], expected);
        }
    }
    EXPECT_EQ(Bytes(Frames({.flipRate = 0.0}, 3)), Bytes(clean));
    const std::string seeded = Bytes(Frames({.flipRate = 0.1, .seed = 7}, 3));
    EXPECT_NE(seeded, Bytes(clean));
    EXPECT_EQ(seeded, Bytes(Frames({.flipRate = 0.1, .seed = 7}, 3)));
    EXPECT_NE(seeded, Bytes(Frames({.flipRate = 0.1, .seed = 8}, 3)));
}

} // namespace
