#include "tools/irigsim/device_stream.h"

#include "tools/irigsim/packetizer.h"

namespace {

constexpr size_t kNulEveryNthPacket = 3;

} // namespace

TDeviceStream::TDeviceStream(const TControlFields& control, const TLineFaults& faults,
                             const TDeviceFaults& deviceFaults)
    : clock_(control, deviceFaults), faults_(faults), flipRandom_(faults.Seed) {}

void TDeviceStream::FlipBits(std::string& frameText) {
    if (faults_.FlipRate <= 0.0) {
        return;
    }
    for (char& c : frameText) {
        if (c != '0' && c != '1') {
            continue;
        }
        // 53 random bits as a fraction in [0, 1): the same on every platform for a seed.
        const double draw = static_cast<double>(flipRandom_() >> 11) * 0x1.0p-53;
        if (draw < faults_.FlipRate) {
            c = c == '0' ? '1' : '0';
        }
    }
}

TSentFrame TDeviceStream::Next(int64_t utcSeconds) {
    const TPlannedFrame plan = clock_.Plan(frameNumber_++, utcSeconds);
    TSentFrame frame;
    frame.UtcSeconds = utcSeconds;
    frame.Sent = plan.Sent;
    frame.Time = plan.Time;
    if (!plan.Sent) {
        return frame;
    }
    std::string text = EncodeFrame(plan.Time, plan.Control, plan.Encoding);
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
    if (faults_.NulBytes) {
        replaceZeros(1, '\0');
    }
    if (faults_.HighBytes) {
        replaceZeros(2, '\xB0');
    }

    if (framesSent_ == 0 && faults_.LeadingGarbage) {
        frame.Bytes += kLeadingGarbage;
    }
    if (framesSent_ > 0 && faults_.EmptyPacket) {
        frame.Packets.emplace_back();
    }
    for (std::string& packet : packets) {
        frame.FrameText += packet;
        frame.Packets.push_back(std::move(packet));
    }
    ++framesSent_;
    frame.Boundary = faults_.DropBoundaryEvery <= 0 || framesSent_ % faults_.DropBoundaryEvery != 0;
    if (frame.Boundary) {
        frame.Packets.emplace_back(kBoundaryPacket);
    }
    for (const std::string& packet : frame.Packets) {
        frame.Bytes += WirePacket(packet);
    }
    return frame;
}
