#include "tools/irigsim/frame_pieces.h"

#include "tools/irigsim/packetizer.h"

std::vector<TFramePiece> FramePieces(const TSentFrame& frame, EFramePacing pacing) {
    std::vector<TFramePiece> pieces;
    if (!frame.Sent) {
        return pieces;
    }
    const int64_t onTime = frame.UtcSeconds * kNanosPerSecond;
    size_t packetBytes = 0;
    for (const std::string& packet : frame.Packets) {
        packetBytes += packet.size() + 2;
    }
    // Whatever comes before the first packet is the leading garbage.
    const size_t garbage = frame.Bytes.size() - packetBytes;
    if (garbage > 0) {
        pieces.push_back({.ReadyNs = onTime, .Bytes = frame.Bytes.substr(0, garbage)});
    }
    int64_t bitsSoFar = 0;
    for (size_t i = 0; i < frame.Packets.size(); ++i) {
        const std::string& packet = frame.Packets[i];
        const bool isBoundary = frame.Boundary && i + 1 == frame.Packets.size();
        int64_t ready = onTime;
        if (pacing == EFramePacing::Stream) {
            if (isBoundary) {
                ready = onTime + kNanosPerSecond;
            } else {
                bitsSoFar += static_cast<int64_t>(packet.size());
                ready = onTime + bitsSoFar * kBitNanos;
            }
        }
        pieces.push_back({.ReadyNs = ready, .Bytes = WirePacket(packet)});
    }
    return pieces;
}
