#pragma once
// The simulated device's output, frame after frame: the encoded frame cut into
// packets, the boundary packet, and on request the faults of the device's clock
// and those that real lines show. Everything is deterministic, so a test can
// compute exactly what the simulator sends.

#include "tools/irigsim/device_clock.h"
#include "tools/irigsim/irig_encoder.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

struct TLineFaults {
    bool LeadingGarbage = false; // bytes before the first line feed, a 0xB0 among them
    bool NulBytes = false;       // a zero bit sent as a NUL byte in every third packet
    bool HighBytes = false;      // a zero bit sent as byte 0xB0 in every third packet
    int DropBoundaryEvery = 0;   // no boundary after every Nth frame; 0 keeps them all
    double FlipRate = 0.0;       // probability that a bit character is flipped
    uint64_t Seed = 1;           // seed of the bit flips
    bool EmptyPacket = false;    // an empty packet (LF CR) between two frames
};

// Bytes that precede the first frame when leading garbage is asked for: the tail
// of a packet the line was in the middle of, and noise. No line feed among them.
inline constexpr std::string_view kLeadingGarbage{"\xB0\xFF"
                                                  "10M\r\xB0\x7F",
                                                  8};

struct TSentFrame {
    int64_t UtcSeconds = 0;           // the second of the run's clock the frame is due at
    bool Sent = true;                 // false: a skipped frame, nothing below is sent
    TUtcTime Time;                    // the time the frame carries
    std::string FrameText;            // bits 1..99 as sent, after flips and NULs
    std::vector<std::string> Packets; // every packet text in order, boundary included
    bool Boundary = true;             // false when the boundary was left out
    std::string Bytes;                // everything written for this frame
};

class TDeviceStream {
public:
    TDeviceStream(const TControlFields& control, const TLineFaults& faults,
                  const TDeviceFaults& DeviceFaults = {});

    // The next frame of the run, due at `utcSeconds` of the run's clock. Without
    // device faults it carries that time. The line faults that count frames
    // (boundaries, empty packets, garbage) count only the frames sent.
    TSentFrame Next(int64_t utcSeconds);

private:
    void FlipBits(std::string& frameText);

    TDeviceClock clock_;
    TLineFaults faults_;
    std::mt19937_64 flipRandom_;
    int64_t frameNumber_ = 0;
    int64_t framesSent_ = 0;
};
