#include "tools/irigsim/local_time.h"

namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kHalfHour = 1800;

} // namespace

int64_t OffsetSeconds(const ControlFields& control) {
    const int64_t magnitude =
        control.offsetHours * kHour + (control.offsetHalfHour ? kHalfHour : 0);
    return control.offsetNegative ? -magnitude : magnitude;
}

void SetOffset(ControlFields& control, int64_t offsetSeconds) {
    const int64_t magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    control.offsetNegative = offsetSeconds < 0;
    control.offsetHours = static_cast<int>(magnitude / kHour);
    control.offsetHalfHour = magnitude % kHour != 0;
}

LocalClock LocalClockAt(int64_t utc, const ControlFields& control, const LocalTime& local) {
    LocalClock clock;
    clock.dst = control.dst;
    for (const DstChange& change : local.changes) {
        if (change.atUtc <= utc) {
            clock.dst = !clock.dst;
        } else if (change.announced && change.atUtc - utc <= kDstPendingSeconds) {
            clock.dstPending = true;
        }
    }
    clock.offsetSeconds = OffsetSeconds(control) - (clock.dst ? kHour : 0);
    return clock;
}
