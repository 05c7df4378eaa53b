#include "tools/irigsim/local_time.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kHalfHour = 1800;

} // namespace

int64_t OffsetSeconds(const TControlFields& control) {
    const int64_t magnitude =
        control.OffsetHours * kHour + (control.OffsetHalfHour ? kHalfHour : 0);
    return control.OffsetNegative ? -magnitude : magnitude;
}

void SetOffset(TControlFields& control, int64_t offsetSeconds) {
    const int64_t magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    control.OffsetNegative = offsetSeconds < 0;
    control.OffsetHours = static_cast<int>(magnitude / kHour);
    control.OffsetHalfHour = magnitude % kHour != 0;
}

TLocalClock LocalClockAt(int64_t utc, const TControlFields& control, const TLocalTime& local) {
    TLocalClock clock;
    clock.Dst = control.Dst;
    for (const TDstChange& change : local.Changes) {
        if (change.AtUtc <= utc) {
            clock.Dst = !clock.Dst;
        } else if (change.Announced && change.AtUtc - utc <= kDstPendingSeconds) {
            clock.DstPending = true;
        }
    }
    clock.OffsetSeconds = OffsetSeconds(control) - (clock.Dst ? kHour : 0);
    return clock;
}
