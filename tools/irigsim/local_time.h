#pragma once
// A device that carries local time: the time in its frames is UTC minus the time
// offset, in the IEEE 1344 sense that carried time + offset = UTC. The control
// fields' offset is the standard-time offset; during daylight saving time the
// carried time is one hour later and the offset one hour less, so the UTC time a
// receiver works out runs on without a step. Changes of daylight saving time
// come at given UTC instants; an announced one sets "daylight saving pending" in
// the frames of the seconds before it.

#include "tools/irigsim/irig_encoder.h"

#include <cstdint>
#include <vector>

// Seconds before a daylight saving change whose frames carry "DST pending": the
// last 59 seconds before the change (hh:mm:01 to hh:mm:59 for a change on the
// minute), as for a leap second.
inline constexpr int64_t kDstPendingSeconds = 59;

// Daylight saving time goes on or off (whichever it is not) at `atUtc`.
struct TDstChange {
    int64_t AtUtc = 0;     // seconds since 1970, UTC
    bool Announced = true; // false: no "DST pending" before it, a faulty device
};

struct TLocalTime {
    bool Enabled = false;              // false: the carried time is UTC
    std::vector<TDstChange> Changes{}; // in any order
};

struct TLocalClock {
    int64_t OffsetSeconds = 0; // UTC = carried time + offsetSeconds
    bool Dst = false;          // daylight saving time in force
    bool DstPending = false;   // an announced change comes within kDstPendingSeconds
};

// The offset of the control fields in seconds: sign, hours and half hour.
int64_t OffsetSeconds(const TControlFields& control);

// Sets the offset fields to `offsetSeconds` (a whole number of half hours).
void SetOffset(TControlFields& control, int64_t offsetSeconds);

// The device's local clock at second `utc` (seconds since 1970): daylight saving
// time is `control.Dst` at the start and toggled by every change at or before
// `utc`; the offset is the control fields' less an hour during daylight saving time.
TLocalClock LocalClockAt(int64_t utc, const TControlFields& control, const TLocalTime& local);
