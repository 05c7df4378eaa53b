#pragma once
// Cuts the characters received on the serial line into packets: the text
// between a start string (LF) and the next stop string (CR) behind it.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

class TPacketFramer {
public:
    using PacketHandler = std::function<void(const std::u16string& packet)>;

    // Pending text at or above this length after a framing pass is dropped.
    static constexpr size_t MaxBufferSize = 1024;

    explicit TPacketFramer(PacketHandler onPacket);

    // A different value drops the pending text and clears the in-packet flag.
    void SetStartString(std::u16string_view start);
    void SetStopString(std::u16string_view stop);
    const std::u16string& StartString() const { return start_; }
    const std::u16string& StopString() const { return stop_; }

    // One block read from the port; each byte becomes the character of the
    // same code. Packets are delivered in order before this returns. While the
    // stop string is empty the whole block is one packet. When the packet
    // handler raises an error, the read's other packets are still delivered
    // and the first error is raised at the end.
    void ReceiveBytes(std::string_view bytes);

    const std::u16string& PendingText() const { return pending_; }
    bool InPacket() const { return inPacket_; }

private:
    void DropPending();
    // Delivers every complete packet; the first error a handler raised.
    std::exception_ptr FramePending();

    PacketHandler onPacket_;
    std::u16string start_;
    std::u16string stop_;
    // During a read pending_ still holds the delivered packets up to consumed_.
    std::u16string pending_;
    size_t consumed_ = 0;
    // The packet being delivered; its room is kept from one packet to the next.
    std::u16string packet_;
    // Behind consumed_, where the next search for a start or stop string begins.
    size_t scanFrom_ = 0;
    bool inPacket_ = false;
    bool framing_ = false;
};
