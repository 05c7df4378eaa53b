#pragma once
// When the device has each piece of a frame ready to send: the packets of a sent
// frame with the instant each leaves the device, before any delay of the line.

#include "tools/irigsim/device_stream.h"
#include "tools/irigsim/timing_model.h"

#include <cstdint>
#include <string>
#include <vector>

// Time of the device's bit clock: bit b (1..99) of a frame ends b * 10 ms after
// the frame's on-time mark.
inline constexpr int64_t kBitNanos = 10 * kNanosPerMilli;

struct TFramePiece {
    int64_t ReadyNs = 0; // UTC nanoseconds since 1970
    std::string Bytes;   // a packet on the wire (LF, text, CR), or leading garbage
};

// The pieces of `frame`, in the order sent, their bytes making up `frame.Bytes`.
// A frame is due at the on-time mark T = frame.UtcSeconds. Whole pacing: every
// piece at T. Stream pacing: a packet of bits when its last bit has ended (the
// packet that ends with bit b at T + b * 10 ms), the boundary packet at the next
// on-time mark T + 1 s, and what carries no bit (leading garbage, an empty packet)
// at T, right behind the boundary of the frame before.
std::vector<TFramePiece> FramePieces(const TSentFrame& frame, EFramePacing pacing);
