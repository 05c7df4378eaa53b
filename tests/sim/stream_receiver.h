#pragma once
// A minimal receiver that checks the simulator's bytes from the outside: packets
// are the bytes between a line feed and the next carriage return (anything before
// the first line feed is dropped), and the packets between two boundary packets
// "M" form one frame text, decoded by the program's decoder.

#include "common/text.h"
#include "decode/decoded_frame.h"

#include <string>
#include <string_view>
#include <vector>

struct ReceivedStream {
    std::vector<std::string> packets;
    std::vector<TDecodedFrame> frames; // one per boundary packet
};

inline ReceivedStream ReceiveStream(std::string_view bytes) {
    ReceivedStream received;
    std::string frameText;
    for (size_t open = bytes.find('\n'); open != std::string_view::npos;
         open = bytes.find('\n', open)) {
        const size_t close = bytes.find('\r', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string packet(bytes.substr(open + 1, close - open - 1));
        received.packets.push_back(packet);
        if (packet == "M") {
            received.frames.push_back(DecodeFrame(FromLatin1(frameText)));
            frameText.clear();
        } else {
            frameText += packet;
        }
        open = close + 1;
    }
    return received;
}
