#pragma once
// The UTC second a frame stands for: its two-digit year in 20yy, its day of
// the year and time of day, moved by the time offset it carries.

#include "decode/decoded_frame.h"
#include "health/continuity.h"
#include "health/health_settings.h"
#include "health/utc_calendar.h"

#include <cstdint>

// The offset the frame carries (sign bit 64, hours 65-68, half hour 70) in
// seconds, signed so that UTC = frame time + result under the set convention.
int32_t UtcMinusFrameSeconds(const TDecodedFrame& frame, EOffsetSign sign);

// The frame's time in UTC. Meaningful only for a frame whose time fields are
// valid (TimeFieldsValid); a second of 60 is a leap second.
TUtcSecond FrameUtcTime(const TDecodedFrame& frame, EOffsetSign sign);

// The leap second the frame announces for the end of its UTC day.
ELeapAnnounced LeapAnnouncedBy(const TDecodedFrame& frame);

// The instant the second begins on a POSIX clock, which repeats 23:59:59
// during a leap second.
inline int64_t PosixNanoseconds(TUtcSecond second) {
    return second.UnixSeconds * NanosPerSecond;
}
