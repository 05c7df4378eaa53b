#include "tools/irigsim/packetizer.h"

#include <utility>

namespace {

constexpr size_t kFirstPieceLength = 4;

} // namespace

std::vector<std::string> CutIntoPackets(std::string_view frameText) {
    std::vector<std::string> packets;
    std::string group;
    while (!frameText.empty()) {
        const size_t marker = frameText.find('M');
        const size_t length = marker == std::string_view::npos ? frameText.size() : marker + 1;
        group += frameText.substr(0, length);
        frameText.remove_prefix(length);

        if (group == kBoundaryPacket) {
            // A marker right behind another one rides along with the packet before it,
            // or, at the very start, with the group after it.
            if (!packets.empty()) {
                packets.back() += group;
                group.clear();
            }
            continue;
        }
        // Cut only where the marker keeps at least one bit in front of it.
        if (group.size() > kFirstPieceLength + 1) {
            packets.push_back(group.substr(0, kFirstPieceLength));
            group.erase(0, kFirstPieceLength);
        }
        packets.push_back(std::move(group));
        group.clear();
    }
    if (!group.empty()) {
        packets.push_back(std::move(group)); // a text of nothing but one marker
    }
    return packets;
}

std::string WirePacket(std::string_view packetText) {
    std::string bytes;
    bytes.reserve(packetText.size() + 2);
    bytes += '\n';
    bytes += packetText;
    bytes += '\r';
    return bytes;
}
