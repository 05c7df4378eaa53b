#include "health/continuity.h"

#include <algorithm>
#include <initializer_list>

TUtcSecond AdvanceUtc(TUtcSecond from, int64_t seconds, ELeapAnnounced leap) {
    // From a leap second itself, the next second is 00:00:00.
    if (from.LeapSecond || leap == ELeapAnnounced::None) {
        return {from.UnixSeconds + seconds, false};
    }
    const int64_t midnight = (FloorDiv(from.UnixSeconds, SecondsPerDay) + 1) * SecondsPerDay;
    const int64_t plain = from.UnixSeconds + seconds;
    if (leap == ELeapAnnounced::Insertion) {
        if (plain < midnight) {
            return {plain, false};
        }
        if (plain == midnight) {
            return {midnight - 1, true};
        }
        return {plain - 1, false};
    }
    // Deletion: 23:59:59 does not exist.
    return {plain >= midnight - 1 ? plain + 1 : plain, false};
}

int64_t SecondsAfter(TUtcSecond expected, TUtcSecond actual) {
    const int64_t plain = actual.UnixSeconds - expected.UnixSeconds;
    if (actual.LeapSecond == expected.LeapSecond) {
        return plain;
    }
    if (actual.LeapSecond) {
        // 23:59:60 lies one second after 23:59:59 and before 00:00:00.
        return expected.UnixSeconds <= actual.UnixSeconds ? plain + 1 : plain;
    }
    return actual.UnixSeconds <= expected.UnixSeconds ? plain - 1 : plain;
}

std::optional<int64_t> ClockSecondsBetween(TUtcSecond from, ELeapAnnounced leap, TUtcSecond to) {
    // Counting may take one second more (an inserted leap second on the way)
    // or one less (a deleted one) than the plain difference.
    const int64_t plain = SecondsAfter(from, to);
    for (const int64_t seconds : {plain, plain + 1, plain - 1}) {
        if (seconds >= 1 && AdvanceUtc(from, seconds, leap) == to) {
            return seconds;
        }
    }
    return std::nullopt;
}

namespace {

// How much of the device's count the delay floor looks back over: long enough
// to outlast any stall, short enough to follow the drift between the PC's
// clock and the device's (100 ppm is 60 ms in ten minutes).
constexpr int64_t DelayWindowSeconds = 600;

} // namespace

std::optional<int64_t> TContinuityTracker::CountedOn(const TReference& from, TUtcSecond time,
                                                     int64_t received, int64_t latestCount) {
    const std::optional<int64_t> counted = ClockSecondsBetween(from.Time, from.leap, time);
    if (counted &&
        (*counted == 1 || *counted <= received || from.count + *counted <= latestCount)) {
        return counted;
    }
    return std::nullopt;
}

TContinuityStep TContinuityTracker::Next(TUtcSecond time, ELeapAnnounced leap, int64_t arrivalNs) {
    const int64_t received = receivedSinceReference_ + 1;
    receivedSinceReference_ = 0;
    TContinuityStep step;
    if (!reference_) {
        reference_ = TReference{time, leap, 0};
        delays_.clear();
        NoteDelay(0, arrivalNs);
        return step;
    }
    const TReference& from = *reference_;
    // The highest count a frame arriving now can have: one that came with the
    // floor's delay (less the tolerance) was due at that count.
    const int64_t latestCount =
        FloorDiv(arrivalNs - DelayFloorNs() + ArrivalToleranceNs, NanosPerSecond);
    std::optional<TBeforeJump> jumpedFrom;
    int64_t count = 0;
    std::optional<int64_t> counted;
    if ((counted = CountedOn(from, time, received, latestCount))) {
        step.MissingFrames = std::max<int64_t>(0, *counted - received);
        count = from.count + *counted;
    } else if (beforeJump_ &&
               (counted = CountedOn(beforeJump_->reference, time, beforeJump_->received + received,
                                    latestCount))) {
        // A frame that jumped, such as a repeated one, and then the clock's
        // own time again: the frames before the jump are the run this one
        // follows.
        step.MissingFrames = std::max<int64_t>(0, *counted - beforeJump_->received - received);
        count = beforeJump_->reference.count + *counted;
    } else {
        // Measured from where the time should be when the frame came with the
        // floor's delay (and at least a second a frame received); the delay
        // floor is learned anew from the jumped frame on.
        const int64_t elapsed = std::max(received, latestCount - from.count);
        step.JumpSeconds = SecondsAfter(AdvanceUtc(from.Time, elapsed, from.leap), time);
        count = from.count + elapsed;
        delays_.clear();
        jumpedFrom = TBeforeJump{from, received};
    }
    NoteDelay(count, arrivalNs - count * NanosPerSecond);
    step.Late = arrivalNs - count * NanosPerSecond > DelayFloorNs() + ArrivalToleranceNs;
    reference_ = TReference{time, leap, count};
    beforeJump_ = jumpedFrom;
    return step;
}

void TContinuityTracker::NoteDelay(int64_t count, int64_t delayNs) {
    while (!delays_.empty() && delays_.back().delayNs >= delayNs) {
        delays_.pop_back();
    }
    delays_.push_back({count, delayNs});
    while (delays_.front().count < count - DelayWindowSeconds) {
        delays_.pop_front();
    }
}

void TContinuityTracker::Reset() {
    reference_.reset();
    beforeJump_.reset();
    receivedSinceReference_ = 0;
    delays_.clear();
}
