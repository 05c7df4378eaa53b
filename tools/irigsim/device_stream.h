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

struct LineFaults {
    bool leadingGarbage = false; // bytes before the first line feed, a 0xB0 among them
    bool nulBytes = false;       // a zero bit sent as a NUL byte in every third packet
    bool highBytes = false;      // a zero bit sent as byte 0xB0 in every third packet
    int dropBoundaryEvery = 0;   // no boundary after every Nth frame; 0 keeps them all
    double flipRate = 0.0;       // probability that a bit character is flipped
    uint64_t seed = 1;           // seed of the bit flips
    bool emptyPacket = false;    // an empty packet (LF CR) between two frames
};

// Bytes that precede the first frame when leading garbage is asked for: the tail
// of a packet the line was in the middle of, and noise. No line feed among them.
inline constexpr std::string_view kLeadingGarbage{"\xB0\xFF"
                                                  "10M\r\xB0\x7F",
                                                  8};

struct SentFrame {
    int64_t utcSeconds = 0;           // the second of the run's clock the frame is due at
    bool sent = true;                 // false: a skipped frame, nothing below is sent
    UtcTime time;                     // the time the frame carries
    std::string frameText;            // bits 1..99 as sent, after flips and NULs
    std::vector<std::string> packets; // every packet text in order, boundary included
    bool boundary = true;             // false when the boundary was left out
    std::string bytes;                // everything written for this frame
};

class DeviceStream {
public:
    DeviceStream(const ControlFields& control, const LineFaults& faults,
                 const DeviceFaults& deviceFaults = {});

    // The next frame of the run, due at `utcSeconds` of the run's clock. Without
    // device faults it carries that time. The line faults that count frames
    // (boundaries, empty packets, garbage) count only the frames sent.
    SentFrame Next(int64_t utcSeconds);

private:
    void FlipBits(std::string& frameText);

    DeviceClock clock_;
    LineFaults faults_;
    std::mt19937_64 flipRandom_;
    int64_t frameNumber_ = 0;
    int64_t framesSent_ = 0;
};
