#include "health/frame_time.h"

#include <algorithm>

int32_t UtcMinusFrameSeconds(const TDecodedFrame& frame, EOffsetSign sign) {
    const int32_t magnitude = frame.TZOffset * 3600 + frame.TZ30M * 1800;
    const int32_t offset = frame.TZS != 0 ? -magnitude : magnitude;
    return sign == EOffsetSign::Ieee1344 ? offset : -offset;
}

TUtcSecond FrameUtcTime(const TDecodedFrame& frame, EOffsetSign sign) {
    const int64_t days = DaysFromCivil(2000 + frame.Year, 1, 1) + frame.Day - 1;
    const int64_t secondOfDay =
        frame.Hours * 3600 + frame.Minutes * 60 + std::min(frame.Seconds, 59);
    return {days * SecondsPerDay + secondOfDay + UtcMinusFrameSeconds(frame, sign),
            frame.Seconds == 60};
}

ELeapAnnounced LeapAnnouncedBy(const TDecodedFrame& frame) {
    if (frame.LSP == 0) {
        return ELeapAnnounced::None;
    }
    // The leap second flag set means the second is taken away.
    return frame.LS != 0 ? ELeapAnnounced::Deletion : ELeapAnnounced::Insertion;
}
