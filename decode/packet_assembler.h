#pragma once
// Collects the device's text packets into frame texts. A packet that is exactly
// "M" closes the frame: the collected text goes to the frame handler and a new
// frame begins. Every packet, boundary or not, then goes to the raw outlet.

#include <cstddef>
#include <functional>
#include <string>

class TPacketAssembler {
public:
    // The frame handler decodes, shows and logs one frame text (mainloop).
    using FrameHandler = std::function<void(const std::u16string& frameText)>;
    // The raw outlet receives every packet after the frame work for it is done;
    // it decides itself whether raw logging is on.
    using RawOutlet = std::function<void(const std::u16string& packet)>;

    // Upper bound of the collected frame text, in characters (a frame is ~100).
    // A packet that would take the text past it drops what was collected, and
    // collection starts again with that packet (its last MaxFrameTextLength
    // characters if it alone is longer).
    static constexpr size_t MaxFrameTextLength = 65536;

    TPacketAssembler(FrameHandler frameHandler, RawOutlet rawOutlet);

    // One packet, without its framing characters. An error raised by the frame
    // handler leaves at once (the raw outlet is not called for that packet),
    // but only after the frame text was emptied, as after a successful frame;
    // an error of the raw outlet leaves after the frame text was updated.
    void assemble_data(const std::u16string& IRIG_chunk);

    const std::u16string& FrameText() const { return FrameText_; }

private:
    FrameHandler frameHandler_;
    RawOutlet rawOutlet_;
    std::u16string FrameText_;
};
