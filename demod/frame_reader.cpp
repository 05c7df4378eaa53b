#include "demod/frame_reader.h"

#include <utility>

namespace {

constexpr size_t kFrameBits = 99;

} // namespace

void TFrameReader::Begin(int64_t referenceCycle) {
    frame_ = TFrameDraft{};
    frame_->ReferenceCycle = referenceCycle;
    unmarked_ = false;
    frame_->Text.reserve(kFrameBits);
}

void TFrameReader::Break(EAmFault why, std::vector<TFrameDraft>& out) {
    // A frame begun where a reference marker should have been but was not
    // shows itself a frame only by reaching its end; cut before, it most
    // likely was the signal ending.
    if (frame_ && !unmarked_) {
        frame_->State = EAmFrameState::Cut;
        frame_->Fault = why;
        frame_->FaultBit = 0;
        out.push_back(std::move(*frame_));
    }
    frame_.reset();
    previous_.reset();
    frameJustEnded_ = false;
}

std::optional<int64_t> TFrameReader::Reading() const {
    if (!frame_) {
        return std::nullopt;
    }
    return frame_->ReferenceCycle;
}

void TFrameReader::OnElement(const TElement& element, std::vector<TFrameDraft>& out) {
    if (previous_ && element.FirstCycle != previous_->FirstCycle + kCyclesPerElement) {
        Break(EAmFault::CarrierLost, out);
    }
    const bool marker = element.Symbol == u'M';
    const bool afterMarker = previous_ && previous_->Symbol == u'M';
    const bool frameJustEnded = std::exchange(frameJustEnded_, false);
    previous_ = element;

    if (!frame_) {
        if (frameJustEnded || (marker && afterMarker)) {
            Begin(element.FirstCycle);
            unmarked_ = !marker;
            if (!marker) {
                // Where the timing puts the next reference marker: the frame
                // is there, but at fault from its start.
                frame_->Fault =
                    element.Symbol == u'?' ? EAmFault::Unreadable : EAmFault::MisplacedMarker;
            }
        }
        return;
    }
    const auto bit = static_cast<int>(frame_->Text.size()) + 1;
    if (marker && afterMarker) {
        // A reference marker before the frame was over: a new frame.
        Break(EAmFault::NewFrame, out);
        previous_ = element;
        Begin(element.FirstCycle);
        return;
    }
    if (frame_->Fault == EAmFault::None) {
        if (element.Symbol == u'?') {
            frame_->Fault = EAmFault::Unreadable;
            frame_->FaultBit = bit;
        } else if (marker != (bit % 10 == 9)) {
            frame_->Fault = EAmFault::MisplacedMarker;
            frame_->FaultBit = bit;
        }
    }
    frame_->Text.push_back(element.Symbol);
    if (frame_->Text.size() == kFrameBits) {
        frame_->State =
            frame_->Fault == EAmFault::None ? EAmFrameState::Good : EAmFrameState::Faulty;
        out.push_back(std::move(*frame_));
        frame_.reset();
        frameJustEnded_ = true;
    }
}
