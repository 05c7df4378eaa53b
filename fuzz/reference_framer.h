#pragma once
#include <exception>
// The framing of the serial line written the plain way, for the framer fuzzer
// to compare TPacketFramer with: the pending text is searched from its start
// on every pass and cut from the front after each packet. Slow, but each step
// is the protocol's own wording.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class TReferenceFramer {
public:
    using PacketHandler = std::function<void(const std::u16string& packet)>;

    static constexpr size_t MaxBufferSize = 1024;

    explicit TReferenceFramer(PacketHandler onPacket) : onPacket_(std::move(onPacket)) {}

    // A different delimiter drops the pending text and leaves the packet.
    void SetStartString(std::u16string_view start) {
        if (start != start_) {
            start_ = start;
            Drop();
        }
    }
    void SetStopString(std::u16string_view stop) {
        if (stop != stop_) {
            stop_ = stop;
            Drop();
        }
    }

    void ReceiveBytes(std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        std::u16string characters;
        for (const char byte : bytes) {
            characters += static_cast<char16_t>(static_cast<unsigned char>(byte));
        }
        if (stop_.empty()) {
            // No framing: the block as read is the packet.
            onPacket_(characters);
            return;
        }
        pending_ += characters;
        if (passRunning_) {
            // Fed from inside a packet handler: the running pass frames them.
            return;
        }
        passRunning_ = true;
        // A failing handler does not end the pass; its first error is raised
        // once the read is framed and the limit applied.
        const std::exception_ptr error = Pass();
        passRunning_ = false;
        if (pending_.size() >= MaxBufferSize) {
            Drop();
        }
        if (error) {
            std::rethrow_exception(error);
        }
    }

    const std::u16string& PendingText() const { return pending_; }
    bool InPacket() const { return inPacket_; }

private:
    void Drop() {
        pending_.clear();
        inPacket_ = false;
    }

    // Drop what precedes the first start string; the packet is the text from
    // behind it to the first stop string after it; repeat on what follows.
    std::exception_ptr Pass() {
        std::exception_ptr firstError;
        while (!stop_.empty()) {
            if (!inPacket_) {
                const size_t start = pending_.find(start_);
                if (start == std::u16string::npos) {
                    return firstError;
                }
                pending_.erase(0, start);
                inPacket_ = true;
            }
            const size_t stop = pending_.find(stop_, start_.size());
            if (stop == std::u16string::npos) {
                return firstError;
            }
            const std::u16string packet = pending_.substr(start_.size(), stop - start_.size());
            pending_.erase(0, stop + stop_.size());
            inPacket_ = false;
            try {
                onPacket_(packet);
            } catch (...) {
                if (!firstError) {
                    firstError = std::current_exception();
                }
            }
        }
        return firstError;
    }

    PacketHandler onPacket_;
    std::u16string start_;
    std::u16string stop_;
    std::u16string pending_;
    bool inPacket_ = false;
    bool passRunning_ = false;
};
