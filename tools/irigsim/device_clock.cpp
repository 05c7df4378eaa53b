#include "tools/irigsim/device_clock.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The every-Nth rule of the faults: frames N-1, 2N-1, ... (the Nth, the 2Nth, ...).
bool IsEveryNth(int64_t frameNumber, int64_t every) {
    return every > 0 && (frameNumber + 1) % every == 0;
}

// The 00:00:00 that ends the day of `seconds`.
int64_t NextDayEnd(int64_t seconds) {
    const int64_t days = seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0);
    return (days + 1) * kSecondsPerDay;
}

} // namespace

DeviceClock::DeviceClock(const ControlFields& control, const DeviceFaults& faults)
    : control_(control), faults_(faults) {}

int64_t DeviceClock::JumpedSeconds(int64_t frameNumber) const {
    int64_t total = 0;
    for (const TimeJump& jump : faults_.jumps) {
        total += frameNumber >= jump.atFrame ? jump.seconds : 0;
    }
    return total;
}

int DeviceClock::TimeQuality(int64_t frameNumber) const {
    int quality = control_.timeQuality;
    for (const QualityStep& step : faults_.qualityTimeline) {
        if (step.atSecond > frameNumber) {
            break;
        }
        quality = step.quality;
    }
    return quality;
}

PlannedFrame DeviceClock::Plan(int64_t frameNumber, int64_t clockSeconds) {
    const int64_t count = clockSeconds + JumpedSeconds(frameNumber);
    if (!leapDayEnd_) {
        leapDayEnd_ = NextDayEnd(count);
    }
    PlannedFrame frame;
    frame.sent = !IsEveryNth(frameNumber, faults_.skipEvery);
    frame.control = control_;
    frame.control.timeQuality = TimeQuality(frameNumber);
    frame.encoding.oddParity = faults_.oddParity;
    frame.encoding.badSecondsBcd = faults_.badBcd && IsEveryNth(frameNumber, kBadBcdEvery);

    const int64_t leap = *leapDayEnd_;
    if (!faults_.insertLeapSecond || count < leap) {
        frame.time = UtcTimeFromSeconds(count);
    } else if (count == leap) {
        frame.time = UtcTimeFromSeconds(leap - 1);
        frame.time.second = 60;
    } else {
        frame.time = UtcTimeFromSeconds(count - 1);
    }
    if (faults_.insertLeapSecond && count < leap && count >= leap - kLeapSecondPendingSeconds) {
        frame.control.leapSecondPending = true;
    }
    return frame;
}
