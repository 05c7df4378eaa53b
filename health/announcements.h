#pragma once
// Whether the frame's daylight-saving and leap-second announcements keep their
// rules. A broken rule is a warning about the device, not an error of the time.

#include "decode/decoded_frame.h"
#include "health/utc_calendar.h"

#include <optional>

// What a frame said about daylight saving time (bits 62 and 63).
struct TDaylightSaving {
    bool Pending = false;
    bool Active = false;
};

inline TDaylightSaving DaylightSavingOf(const TDecodedFrame& frame) {
    return {frame.DSP != 0, frame.DST != 0};
}

// The frame's daylight saving time changes only at a minute's end (the frame
// of second 00) after the previous frame announced it.
bool DaylightSavingChangeRegular(const std::optional<TDaylightSaving>& previous,
                                 const TDaylightSaving& current, int32_t frameSeconds);

// A leap second, and the announcement that precedes it (bit 60), stay within
// the minute 23:59 UTC of 30 June or 31 December.
bool LeapSecondAnnouncementRegular(const TDecodedFrame& frame, TUtcSecond utc);
