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

TDeviceClock::TDeviceClock(const TControlFields& control, const TDeviceFaults& faults)
    : control_(control), faults_(faults) {}

int64_t TDeviceClock::JumpedSeconds(int64_t frameNumber) const {
    int64_t total = 0;
    for (const TTimeJump& jump : faults_.Jumps) {
        total += frameNumber >= jump.AtFrame ? jump.Seconds : 0;
    }
    return total;
}

int TDeviceClock::TimeQuality(int64_t frameNumber) const {
    int quality = control_.TimeQuality;
    for (const TQualityStep& step : faults_.QualityTimeline) {
        if (step.AtSecond > frameNumber) {
            break;
        }
        quality = step.Quality;
    }
    return quality;
}

TEncodingFaults TDeviceClock::EncodingAt(int64_t frameNumber) const {
    TEncodingFaults encoding;
    encoding.OddParity = faults_.OddParity != IsListed(faults_.BadParityFrames, frameNumber);
    encoding.BadSecondsBcd = (faults_.BadBcd && IsEveryNth(frameNumber, kBadBcdEvery)) ||
                             IsListed(faults_.BadBcdFrames, frameNumber);
    for (const TTimeBitFlip& flip : faults_.TimeBitFlips) {
        if (flip.AtFrame == frameNumber) {
            encoding.FlippedBits.insert(encoding.FlippedBits.end(), flip.Bits.begin(),
                                        flip.Bits.end());
            encoding.ParityBeforeFlips = encoding.ParityBeforeFlips || !flip.ParityFits;
        }
    }
    return encoding;
}

TPlannedFrame TDeviceClock::Plan(int64_t frameNumber, int64_t clockSeconds) {
    // A repeated frame is worked out as the frame before it, one second earlier.
    const int64_t source = frameNumber > 0 && IsListed(faults_.RepeatFrames, frameNumber)
                               ? frameNumber - 1
                               : frameNumber;
    const int64_t count = clockSeconds - (frameNumber - source) + JumpedSeconds(source);
    if (!leapDayEnd_) {
        leapDayEnd_ = NextDayEnd(count);
    }
    TPlannedFrame frame;
    frame.Sent =
        !IsEveryNth(frameNumber, faults_.SkipEvery) && !IsListed(faults_.DropFrames, frameNumber);
    frame.Control = control_;
    frame.Control.TimeQuality = TimeQuality(source);
    frame.Encoding = EncodingAt(frameNumber);

    const int64_t leap = *leapDayEnd_;
    const bool inLeapSecond = faults_.InsertLeapSecond && count == leap;
    int64_t carried = count;
    if (faults_.InsertLeapSecond && count >= leap) {
        carried = count - 1; // the leap second itself is 23:59:59 with second 60 below
    }
    if (faults_.InsertLeapSecond && count < leap && count >= leap - kLeapSecondPendingSeconds) {
        frame.Control.LeapSecondPending = true;
    }
    if (faults_.LocalTime.Enabled) {
        const TLocalClock local = LocalClockAt(count, control_, faults_.LocalTime);
        carried -= local.OffsetSeconds;
        frame.Control.Dst = local.Dst;
        frame.Control.DstPending = control_.DstPending || local.DstPending;
        SetOffset(frame.Control, local.OffsetSeconds);
    }
    frame.Time = UtcTimeFromSeconds(carried);
    if (inLeapSecond) {
        frame.Time.Second = 60;
    }
    return frame;
}
