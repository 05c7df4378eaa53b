#include "serial/packet_framer.h"

#include "common/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

// The pending text is framed in place: delivered packets only move an offset
// (consumed) forward, and the consumed front is erased once at the end of a
// read. Where a search for the start or stop string ended without a match is
// remembered (scanFrom), so bytes that trickle in one at a time are never
// searched twice. Both offsets live in the object, not on the stack, so that
// a packet handler may feed more bytes or change a delimiter (for example from
// inside a modal window) without disturbing the read that is being framed.
namespace {

// Where the next search may begin after a search over text of this length
// found nothing: the last needleLength - 1 characters may still start a match.
size_t ResumeAfterMiss(size_t textLength, size_t needleLength, size_t floor) {
    const size_t overlap = needleLength > 0 ? needleLength - 1 : 0;
    return std::max(floor, textLength > overlap ? textLength - overlap : 0);
}

} // namespace

TPacketFramer::TPacketFramer(PacketHandler onPacket) : onPacket_(std::move(onPacket)) {}

void TPacketFramer::SetStartString(std::u16string_view start) {
    if (start == start_) {
        return;
    }
    start_ = start;
    DropPending();
}

void TPacketFramer::SetStopString(std::u16string_view stop) {
    if (stop == stop_) {
        return;
    }
    stop_ = stop;
    DropPending();
}

void TPacketFramer::DropPending() {
    pending_.clear();
    consumed_ = 0;
    scanFrom_ = 0;
    inPacket_ = false;
}

void TPacketFramer::ReceiveBytes(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (stop_.empty()) {
        // Not framing: the block as read is one packet.
        onPacket_(FromLatin1(bytes));
        return;
    }

    AppendFromLatin1(pending_, bytes);
    if (framing_) {
        // A packet handler fed these bytes while a read is being framed; the
        // outer pass frames them after the packets already found.
        return;
    }

    framing_ = true;
    // Whatever happens to the packet handler, the consumed text is erased and
    // the next read resumes behind the last delivered packet.
    struct TEndOfPass {
        TPacketFramer& framer;
        ~TEndOfPass() {
            framer.framing_ = false;
            framer.pending_.erase(0, framer.consumed_);
            framer.consumed_ = 0;
        }
    } endOfPass{*this};

    const std::exception_ptr error = FramePending();

    if (pending_.size() - consumed_ >= MaxBufferSize) {
        DropPending();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

std::exception_ptr TPacketFramer::FramePending() {
    // A failing handler does not end the pass: the rest of the read would
    // otherwise wait, one packet per read, and pile up past the limit.
    std::exception_ptr firstError;
    while (!stop_.empty()) {
        if (!inPacket_) {
            const size_t start = pending_.find(start_, consumed_ + scanFrom_);
            if (start == std::u16string::npos) {
                // Text before a start string stays until one arrives (or the
                // limit drops it).
                scanFrom_ = ResumeAfterMiss(pending_.size() - consumed_, start_.size(), 0);
                return firstError;
            }
            consumed_ = start;
            scanFrom_ = start_.size();
            inPacket_ = true;
        }

        const size_t stop = pending_.find(stop_, consumed_ + std::max(scanFrom_, start_.size()));
        if (stop == std::u16string::npos) {
            scanFrom_ = ResumeAfterMiss(pending_.size() - consumed_, stop_.size(), start_.size());
            return firstError;
        }

        const size_t textBegin = consumed_ + start_.size();
        // One buffer for every packet: only this pass writes it, and a
        // handler that feeds more bytes only adds to pending_.
        packet_.assign(pending_, textBegin, stop - textBegin);
        consumed_ = stop + stop_.size();
        scanFrom_ = 0;
        inPacket_ = false;
        try {
            onPacket_(packet_);
        } catch (...) {
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    }
    return firstError;
}
