#pragma once
// A raw log keeps no arrival times, so the frames' own times stand in for
// them: a frame is taken to arrive as many seconds after the previous frame
// with a time as the device's clock counts from that frame's time to its own.
// The health monitor then finds a gap of n seconds as n - 1 missing frames,
// and a step the clock cannot make forward (backwards, the same second again,
// a leap second nobody announced) as a jump, measured from the second after
// the previous frame.

#include "decode/decoded_frame.h"
#include "health/continuity.h"
#include "health/health_settings.h"
#include "health/health_verdict.h"
#include "health/utc_calendar.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The frame's UTC time as the health monitor reads it: empty when the text
// has no frame shape or its time fields are no valid time.
std::optional<TUtcSecond> ReadableFrameTime(std::u16string_view frameText,
                                            const TDecodedFrame& fields, OffsetSign sign);

// The leap second the frame announces for the end of its UTC day.
LeapAnnounced LeapAnnouncedBy(const TDecodedFrame& fields);

// The whole seconds the device's clock counts from `from` (which announced
// `leap`) until it reads `to`; 1 when counting forward never reads `to`.
int64_t ClockSecondsBetween(TUtcSecond from, LeapAnnounced leap, TUtcSecond to);

class TOfflineArrivals {
public:
    struct TArrival {
        TArrivalTime time;
        // The health monitor must start afresh before this frame (see below).
        bool restartContinuity = false;
    };

    // The arrival of the next frame; `time` is empty for a frame whose time
    // cannot be read (it arrives a second after the frame before it, which
    // matters to nothing but the monitor's hourly counts).
    TArrival Next(const std::optional<TUtcSecond>& time, LeapAnnounced leap);

private:
    struct TReference {
        TUtcSecond time;
        LeapAnnounced leap;
        int64_t monotonicNs;
    };
    std::optional<TReference> reference_;
    int64_t realtimeNs_ = 0;
};
