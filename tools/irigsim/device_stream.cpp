#include "tools/irigsim/device_stream.h"

#include "tools/irigsim/packetizer.h"

namespace {

constexpr size_t kNulEveryNthPacket = 3;

} // namespace

DeviceStream::DeviceStream(const ControlFields& control, const LineFaults& faults,
                           const DeviceFaults& deviceFaults)
    : clock_(control, deviceFaults), faults_(faults), flipRandom_(faults.seed) {}

void DeviceStream::FlipBits(std::string& frameText) {
    if (faults_.flipRate <= 0.0) {
        return;
    }
    for (char& c : frameText) {
        if (c != '0' && c != '1') {
            continue;
        }
        // 53 random bits as a fraction in [0, 1): the same on every platform for a seed.
        const double draw = static_cast<double>(flipRandom_() >> 11) * 0x1.0p-53;
        if (draw < faults_.flipRate) {
            c = c == '0' ? '1' : '0';
        }
    }
}

SentFrame DeviceStream::Next(int64_t utcSeconds) {
    const PlannedFrame plan = clock_.Plan(frameNumber_++, utcSeconds);
    SentFrame frame;
    frame.utcSeconds = utcSeconds;
    frame.sent = plan.sent;
    frame.time = plan.time;
    if (!plan.sent) {
        return frame;
    }
    std::string text = EncodeFrame(plan.time, plan.control, plan.encoding);
    FlipBits(text);

    std::vector<std::string> packets = CutIntoPackets(text);
    // A NUL or any other byte counts as a zero bit for the receiver, so the
    // frame keeps its values.
    const auto replaceZeros = [&](size_t first, char byte) {
        for (size_t i = first; i < packets.size(); i += kNulEveryNthPacket) {
            if (const size_t zero = packets[i].find('0'); zero != std::string::npos) {
                packets[i][zero] = byte;
            }
        }
    };
    if (faults_.nulBytes) {
        replaceZeros(1, '\0');
    }
    if (faults_.highBytes) {
        replaceZeros(2, '\xB0');
    }

    if (framesSent_ == 0 && faults_.leadingGarbage) {
        frame.bytes += kLeadingGarbage;
    }
    if (framesSent_ > 0 && faults_.emptyPacket) {
        frame.packets.emplace_back();
    }
    for (std::string& packet : packets) {
        frame.frameText += packet;
        frame.packets.push_back(std::move(packet));
    }
    ++framesSent_;
    frame.boundary = faults_.dropBoundaryEvery <= 0 || framesSent_ % faults_.dropBoundaryEvery != 0;
    if (frame.boundary) {
        frame.packets.emplace_back(kBoundaryPacket);
    }
    for (const std::string& packet : frame.packets) {
        frame.bytes += WirePacket(packet);
    }
    return frame;
}
