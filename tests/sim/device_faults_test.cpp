// The device faults at explicit frame numbers: each one in its frame and nowhere
// else, so that a fault-injection run says exactly what it injected.

#include "sim/frame_expectations.h"
#include "tools/irigsim/device_stream.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int64_t kStart = 1735689598; // 2024-12-31T23:59:58Z
constexpr int kFrames = 5;
constexpr int64_t kFaultFrame = 2; // 2025-01-01T00:00:00Z

std::vector<TSentFrame> Frames(const TDeviceFaults& device) {
    TDeviceStream stream({}, {}, device);
    std::vector<TSentFrame> frames;
    for (int64_t n = 0; n < kFrames; ++n) {
        frames.push_back(stream.Next(kStart + n));
    }
    return frames;
}

// The bit numbers (1..99) at which two frame texts differ.
std::vector<int> DifferingBits(const std::string& a, const std::string& b) {
    std::vector<int> bits;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            bits.push_back(static_cast<int>(i) + 1);
        }
    }
    return bits;
}

struct FrameFaultCase {
    const char* name;
    TDeviceFaults device; // one fault, in frame kFaultFrame
    bool sent;
    int64_t looksLike;          // the clean frame the faulty one is compared with
    std::vector<int> differing; // the bits that differ from that clean frame
    bool parityEven;
};

const FrameFaultCase kCases[] = {
    {"a dropped frame sends nothing", {.DropFrames = {kFaultFrame}}, false, kFaultFrame, {}, true},
    {"a repeated frame is the frame before once more",
     {.RepeatFrames = {kFaultFrame}},
     true,
     kFaultFrame - 1,
     {},
     true},
    {"a parity fault inverts bit 75 only",
     {.BadParityFrames = {kFaultFrame}},
     true,
     kFaultFrame,
     {75},
     false},
    // Second 00 as tens 7 and units 0xB: bits 1, 2, 4 and 6, 7, 8, an even number.
    {"bad BCD seconds, the parity fitting",
     {.BadBcdFrames = {kFaultFrame}},
     true,
     kFaultFrame,
     {1, 2, 4, 6, 7, 8},
     true},
    // Minutes +1, hours +1, day 1 -> 0: three flips, so bit 75 changes to fit them.
    {"flipped time bits with the parity made to fit",
     {.TimeBitFlips = {{.AtFrame = kFaultFrame, .Bits = {10, 20, 30}}}},
     true,
     kFaultFrame,
     {10, 20, 30, 75},
     true},
    {"flipped time bits with the parity of the bits before",
     {.TimeBitFlips = {{.AtFrame = kFaultFrame, .Bits = {10, 20, 30}, .ParityFits = false}}},
     true,
     kFaultFrame,
     {10, 20, 30},
     false},
};

TEST(TDeviceFaults, EachExplicitFaultHitsOnlyItsFrame) {
    const std::vector<TSentFrame> clean = Frames({});
    for (const FrameFaultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<TSentFrame> frames = Frames(c.device);
        for (int64_t n = 0; n < kFrames; ++n) {
            SCOPED_TRACE(n);
            if (n != kFaultFrame) {
                // The time counts on as if nothing had happened.
                EXPECT_EQ(frames[n].Bytes, clean[n].Bytes);
                continue;
            }
            ASSERT_EQ(frames[n].Sent, c.sent);
            if (!c.sent) {
                EXPECT_TRUE(frames[n].Bytes.empty());
                continue;
            }
            EXPECT_EQ(DifferingBits(frames[n].FrameText, clean[c.looksLike].FrameText),
                      c.differing);
            EXPECT_EQ(IsParityEven(frames[n].FrameText), c.parityEven);
        }
    }
}

TEST(TDeviceFaults, OnlyTimeFieldBitsCountAsTimeBits) {
    std::vector<int> timeBits;
    for (int bit = 1; bit <= 99; ++bit) {
        if (IsTimeFieldBit(bit)) {
            timeBits.push_back(bit);
        }
    }
    EXPECT_EQ(timeBits, (std::vector<int>{1,  2,  3,  4,  6,  7,  8,  10, 11, 12, 13, 15, 16,
                                          17, 20, 21, 22, 23, 25, 26, 30, 31, 32, 33, 35, 36,
                                          37, 38, 40, 41, 50, 51, 52, 53, 55, 56, 57, 58}));
}

TEST(TDeviceFaults, ExplicitFaultsAddToTheEveryNthOnes) {
    // Frame 9 gets the every-10th bad BCD, frame 2 the explicit one; frame 5 is
    // dropped beside every fourth frame.
    TDeviceStream stream({}, {},
                         {.SkipEvery = 4, .BadBcd = true, .DropFrames = {5}, .BadBcdFrames = {2}});
    std::vector<int64_t> unsent;
    std::vector<int64_t> badBcd;
    for (int64_t n = 0; n < 12; ++n) {
        const TSentFrame frame = stream.Next(kStart + n);
        if (!frame.Sent) {
            unsent.push_back(n);
        } else if (frame.FrameText.substr(0, 8) == "11010111") {
            badBcd.push_back(n);
        }
    }
    EXPECT_EQ(unsent, (std::vector<int64_t>{3, 5, 7, 11}));
    EXPECT_EQ(badBcd, (std::vector<int64_t>{2, 9}));
}

} // namespace
