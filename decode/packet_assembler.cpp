#include "decode/packet_assembler.h"

#include <algorithm>
#include <utility>

TPacketAssembler::TPacketAssembler(FrameHandler frameHandler, RawOutlet rawOutlet)
    : frameHandler_(std::move(frameHandler)), rawOutlet_(std::move(rawOutlet)) {}

void TPacketAssembler::assemble_data(const std::u16string& IRIG_chunk) {
    if (IRIG_chunk == u"M") {
        // The frame text is emptied even when the frame handler fails (a CSV
        // append that cannot be written), so the old frame's bits are never
        // decoded again with the next frame. The error still leaves at once.
        try {
            if (frameHandler_) {
                frameHandler_(FrameText_);
            }
        } catch (...) {
            FrameText_.clear();
            throw;
        }
        FrameText_.clear();
    } else if (FrameText_.size() + IRIG_chunk.size() <= MaxFrameTextLength) {
        FrameText_ += IRIG_chunk;
    } else {
        // Without boundaries the text would grow without end: drop what was
        // collected and start again with this packet (its tail, if it alone is
        // longer than the bound).
        const size_t keep = std::min(IRIG_chunk.size(), MaxFrameTextLength);
        FrameText_.assign(IRIG_chunk, IRIG_chunk.size() - keep, keep);
    }
    if (rawOutlet_) {
        rawOutlet_(IRIG_chunk);
    }
}
