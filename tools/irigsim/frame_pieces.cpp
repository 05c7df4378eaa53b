#include "tools/irigsim/frame_pieces.h"

#include "tools/irigsim/packetizer.h"

std::vector<FramePiece> FramePieces(const SentFrame& frame, EFramePacing pacing) {
    std::vector<FramePiece> pieces;
    if (!frame.sent) {
        return pieces;
    }
    const int64_t onTime = frame.utcSeconds * kNanosPerSecond;
    size_t packetBytes = 0;
    for (const std::string& packet : frame.packets) {
        packetBytes += packet.size() + 2;
    }
    // Whatever comes before the first packet is the leading garbage.
    const size_t garbage = frame.bytes.size() - packetBytes;
    if (garbage > 0) {
        pieces.push_back({.readyNs = onTime, .bytes = frame.bytes.substr(0, garbage)});
    }
    int64_t bitsSoFar = 0;
    for (size_t i = 0; i < frame.packets.size(); ++i) {
        const std::string& packet = frame.packets[i];
        const bool isBoundary = frame.boundary && i + 1 == frame.packets.size();
        int64_t ready = onTime;
        if (pacing == EFramePacing::Stream) {
            if (isBoundary) {
                ready = onTime + kNanosPerSecond;
            } else {
                bitsSoFar += static_cast<int64_t>(packet.size());
                ready = onTime + bitsSoFar * kBitNanos;
            }
        }
        pieces.push_back({.readyNs = ready, .bytes = WirePacket(packet)});
    }
    return pieces;
}
