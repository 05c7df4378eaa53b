#include "tools/irigcheck/offline_arrival.h"

#include "health/frame_checks.h"
#include "health/frame_shape.h"
#include "health/frame_time.h"

#include <initializer_list>

namespace {

// Forward steps only add up, so a log whose time keeps leaping decades back
// and forth would run the monotonic clock out of range. Past this reading the
// clock starts again from zero and the monitor compares the next frame with
// nothing: some 146 years of steps, which no real log comes near.
constexpr int64_t MonotonicRestartNs = int64_t{1} << 62;

} // namespace

std::optional<TUtcSecond> ReadableFrameTime(std::u16string_view frameText,
                                            const TDecodedFrame& fields, OffsetSign sign) {
    const std::optional<TFrameBits> bits = ReadShapedFrame(frameText);
    if (!bits || !TimeFieldsValid(*bits, fields, sign)) {
        return std::nullopt;
    }
    return FrameUtcTime(fields, sign);
}

LeapAnnounced LeapAnnouncedBy(const TDecodedFrame& fields) {
    if (fields.LSP == 0) {
        return LeapAnnounced::None;
    }
    // The leap second flag set means the second is taken away.
    return fields.LS != 0 ? LeapAnnounced::Deletion : LeapAnnounced::Insertion;
}

int64_t ClockSecondsBetween(TUtcSecond from, LeapAnnounced leap, TUtcSecond to) {
    // Counting may take one second more (an inserted leap second on the way)
    // or one less (a deleted one) than the plain difference.
    const int64_t plain = SecondsAfter(from, to);
    for (const int64_t seconds : {plain, plain + 1, plain - 1}) {
        if (seconds >= 1 && AdvanceUtc(from, seconds, leap) == to) {
            return seconds;
        }
    }
    return 1;
}

TOfflineArrivals::TArrival TOfflineArrivals::Next(const std::optional<TUtcSecond>& time,
                                                  LeapAnnounced leap) {
    TArrival arrival;
    if (!time) {
        realtimeNs_ += NanosPerSecond;
        arrival.time = {realtimeNs_, reference_ ? reference_->monotonicNs : 0};
        return arrival;
    }
    int64_t monotonicNs = 0;
    if (reference_) {
        if (reference_->monotonicNs > MonotonicRestartNs) {
            arrival.restartContinuity = true;
        } else {
            monotonicNs =
                reference_->monotonicNs +
                ClockSecondsBetween(reference_->time, reference_->leap, *time) * NanosPerSecond;
        }
    }
    reference_ = TReference{*time, leap, monotonicNs};
    // PC - IRIG comes out as zero: the log cannot tell it.
    realtimeNs_ = PosixNanoseconds(*time);
    arrival.time = {realtimeNs_, monotonicNs};
    return arrival;
}
