#pragma once
// When the simulated device's bytes reach the reader, as opposed to what they
// are: the device's pacing of a frame, a fixed output delay, random jitter, a
// USB serial adapter's latency timer and stalls of the receiving machine. All
// times are on the true time line, in nanoseconds since 1970 (UTC), which
// reaches the years 1678 to 2261.

#include <cstdint>
#include <vector>

inline constexpr int64_t kNanosPerMilli = 1'000'000;
inline constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Nothing is delivered from `atNs` for `durationNs`; what fell due meanwhile comes
// at once at the end.
struct TStall {
    int64_t AtNs = 0;
    int64_t DurationNs = 0;
};

enum class EFramePacing {
    Whole,  // all of a frame's bytes at its on-time mark, the second it is due at
    Stream, // each packet when the device has received its last bit (see FramePieces)
};

// The steps apply in this order to each packet: pacing, delay, jitter (never
// before the packet ahead of it), chunking, stalls.
struct TTimingModel {
    EFramePacing Pacing = EFramePacing::Whole;
    int64_t DelayMs = 0;  // added to every packet
    int64_t JitterMs = 0; // a random extra delay of 0..JitterMs per packet
    uint64_t Seed = 1;    // of the jitter
    int64_t ChunkMs = 0;  // > 0: deliveries only at multiples of chunkMs since 1970
    std::vector<TStall> Stalls{};
};
