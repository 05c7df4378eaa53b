#pragma once
// Puts the elements together into frames. Two adjacent markers happen only
// at a frame's end and the next frame's start (bit 99, then the reference
// marker of bit 0), so the second of them begins a frame; its bits 1 to 99
// follow. Right after a frame the next element begins the next frame, so one
// unreadable bit 99 does not lose the frame behind it, and an unreadable
// reference marker gives a faulty frame (once it reaches its end) rather
// than none.

#include "demod/am_frame.h"
#include "demod/element_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TFrameDraft {
    int64_t ReferenceCycle = 0; // first cycle of its reference marker
    std::u16string Text;
    EAmFrameState State = EAmFrameState::Good;
    EAmFault Fault = EAmFault::None;
    int FaultBit = 0;
};

class TFrameReader {
public:
    // The next element. A frame whose bit 99 this was, or one this element
    // cut short, goes to `out`.
    void OnElement(const TElement& element, std::vector<TFrameDraft>& out);
    // The elements stop following one another: the frame being read, if any,
    // is cut for `why`.
    void Break(EAmFault why, std::vector<TFrameDraft>& out);
    // The reference cycle of the frame being read.
    std::optional<int64_t> Reading() const;
    // Reading a frame, or just through one and waiting for the next.
    bool Framed() const { return frame_.has_value() || frameJustEnded_; }

private:
    void Begin(int64_t referenceCycle);

    std::optional<TFrameDraft> frame_;
    std::optional<TElement> previous_;
    bool frameJustEnded_ = false;
    bool unmarked_ = false; // the frame being read began without its reference marker
};
