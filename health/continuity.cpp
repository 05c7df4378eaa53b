#include "health/continuity.h"

#include <algorithm>

TUtcSecond AdvanceUtc(TUtcSecond from, int64_t seconds, LeapAnnounced leap) {
    // From a leap second itself, the next second is 00:00:00.
    if (from.leapSecond || leap == LeapAnnounced::None) {
        return {from.unixSeconds + seconds, false};
    }
    const int64_t midnight = (FloorDiv(from.unixSeconds, SecondsPerDay) + 1) * SecondsPerDay;
    const int64_t plain = from.unixSeconds + seconds;
    if (leap == LeapAnnounced::Insertion) {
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
    const int64_t plain = actual.unixSeconds - expected.unixSeconds;
    if (actual.leapSecond == expected.leapSecond) {
        return plain;
    }
    if (actual.leapSecond) {
        // 23:59:60 lies one second after 23:59:59 and before 00:00:00.
        return expected.unixSeconds <= actual.unixSeconds ? plain + 1 : plain;
    }
    return actual.unixSeconds <= expected.unixSeconds ? plain - 1 : plain;
}

int64_t WholeSecondsBetween(int64_t earlierNs, int64_t laterNs) {
    const int64_t elapsed = laterNs - earlierNs;
    return elapsed <= 0 ? 0 : (elapsed + NanosPerSecond / 2) / NanosPerSecond;
}

TContinuityStep TContinuityTracker::Next(const std::optional<TUtcSecond>& time, LeapAnnounced leap,
                                         int64_t arrivalMonotonicNs) {
    TContinuityStep step;
    if (!time) {
        ++undatedSinceReference_;
        return step;
    }
    if (reference_) {
        const int64_t elapsed =
            WholeSecondsBetween(reference_->arrivalMonotonicNs, arrivalMonotonicNs);
        const TUtcSecond expected = AdvanceUtc(reference_->time, elapsed, reference_->leap);
        const int64_t offBy = SecondsAfter(expected, *time);
        if (offBy == 0) {
            step.missingFrames = std::max<int64_t>(0, elapsed - 1 - undatedSinceReference_);
        } else {
            step.jumpSeconds = offBy;
        }
    }
    reference_ = TReference{*time, leap, arrivalMonotonicNs};
    undatedSinceReference_ = 0;
    return step;
}

void TContinuityTracker::Reset() {
    reference_.reset();
    undatedSinceReference_ = 0;
}
