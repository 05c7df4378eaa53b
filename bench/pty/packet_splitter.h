#pragma once
// Cuts the device's byte stream into packets: the bytes between a line feed and
// the next carriage return. Bytes before a line feed are dropped; a packet may
// arrive over several reads and is delivered when its carriage return comes.

#include <string>
#include <string_view>

class PacketSplitter {
public:
    // Calls onPacket(std::string_view) for every packet that `bytes` completes.
    template <typename OnPacket> void Feed(std::string_view bytes, OnPacket&& onPacket) {
        size_t at = 0;
        while (at < bytes.size()) {
            if (!inPacket_) {
                const size_t start = bytes.find('\n', at);
                if (start == std::string_view::npos) {
                    return;
                }
                inPacket_ = true;
                at = start + 1;
            }
            const size_t end = bytes.find('\r', at);
            if (end == std::string_view::npos) {
                pending_.append(bytes.substr(at));
                return;
            }
            // A packet inside one read goes out without being copied.
            if (pending_.empty()) {
                onPacket(bytes.substr(at, end - at));
            } else {
                pending_.append(bytes.substr(at, end - at));
                onPacket(std::string_view(pending_));
                pending_.clear();
            }
            inPacket_ = false;
            at = end + 1;
        }
    }

private:
    std::string pending_;
    bool inPacket_ = false;
};
