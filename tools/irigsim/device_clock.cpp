/*
 * Turns a frame number and the clock's second count into the time, control fields and encoding
 * faults of one frame. Plan shifts the count by the jumps so far, then applies the leap second and
 * the local offset before splitting it into calendar fields. A skipped frame is still worked out
 * in full, with only its sent flag cleared. The first Plan call fixes the day that ends in the
 * leap second, so later results depend on where planning began.
 */
#include "tools/irigsim/device_clock.h"

#include <algorithm>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The every-Nth rule of the faults: frames N-1, 2N-1, ... (the Nth, the 2Nth, ...).
bool IsEveryNth(int64_t frameNumber, int64_t every) {
    // Zero or less turns the rule off; testing that first also keeps the remainder from dividing
    // by zero.
    return every > 0 && (frameNumber + 1) % every == 0;
}

// The 00:00:00 that ends the day of `seconds`.
int64_t NextDayEnd(int64_t seconds) {
    // Division truncates toward zero, so a negative remainder needs one day less: -1 gives day -1
    // and an end of 0. A count exactly at midnight gets the following midnight.
    const int64_t days = seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0);
    return (days + 1) * kSecondsPerDay;
}

bool IsListed(const std::vector<int64_t>& frames, int64_t frameNumber) {
    return std::find(frames.begin(), frames.end(), frameNumber) != frames.end();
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
        // Stopping here relies on the timeline being in ascending order of atSecond.
        if (step.atSecond > frameNumber) {
            break;
        }
        quality = step.quality;
    }
    return quality;
}

EncodingFaults DeviceClock::EncodingAt(int64_t frameNumber) const {
    EncodingFaults encoding;
    // Being listed inverts the general setting, so with oddParity on, a listed frame goes out with
    // even parity.
    encoding.oddParity = faults_.oddParity != IsListed(faults_.badParityFrames, frameNumber);
    encoding.badSecondsBcd = (faults_.badBcd && IsEveryNth(frameNumber, kBadBcdEvery)) ||
                             IsListed(faults_.badBcdFrames, frameNumber);
    for (const TimeBitFlip& flip : faults_.timeBitFlips) {
        if (flip.atFrame == frameNumber) {
            encoding.flippedBits.insert(encoding.flippedBits.end(), flip.bits.begin(),
                                        flip.bits.end());
            encoding.parityBeforeFlips = encoding.parityBeforeFlips || !flip.parityFits;
        }
    }
    return encoding;
}

PlannedFrame DeviceClock::Plan(int64_t frameNumber, int64_t clockSeconds) {
    // A repeated frame is worked out as the frame before it, one second earlier.
    const int64_t source = frameNumber > 0 && IsListed(faults_.repeatFrames, frameNumber)
                               ? frameNumber - 1
                               : frameNumber;
    // If frame 5 repeats, this is its clock second minus 1 plus the jumps up to frame 4; a jump at
    // frame 5 first shows in frame 6.
    const int64_t count = clockSeconds - (frameNumber - source) + JumpedSeconds(source);
    if (!leapDayEnd_) {
        leapDayEnd_ = NextDayEnd(count);
    }
    PlannedFrame frame;
    frame.sent =
        !IsEveryNth(frameNumber, faults_.skipEvery) && !IsListed(faults_.dropFrames, frameNumber);
    frame.control = control_;
    frame.control.timeQuality = TimeQuality(source);
    // Uses the frame's own number, not source, so a repeated frame can carry different encoding
    // faults from the one it repeats.
    frame.encoding = EncodingAt(frameNumber);

    const int64_t leap = *leapDayEnd_;
    const bool inLeapSecond = faults_.insertLeapSecond && count == leap;
    int64_t carried = count;
    // From the leap second on, the count runs one ahead of the calendar: leap + 1 is carried as
    // leap, which is 00:00:00.
    if (faults_.insertLeapSecond && count >= leap) {
        carried = count - 1; // the leap second itself is 23:59:59 with second 60 below
    }
    if (faults_.insertLeapSecond && count < leap && count >= leap - kLeapSecondPendingSeconds) {
        frame.control.leapSecondPending = true;
    }
    if (faults_.localTime.enabled) {
        const LocalClock local = LocalClockAt(count, control_, faults_.localTime);
        carried -= local.offsetSeconds;
        frame.control.dst = local.dst;
        frame.control.dstPending = control_.dstPending || local.dstPending;
        SetOffset(frame.control, local.offsetSeconds);
    }
    frame.time = UtcTimeFromSeconds(carried);
    if (inLeapSecond) {
        frame.time.second = 60;
    }
    return frame;
}
