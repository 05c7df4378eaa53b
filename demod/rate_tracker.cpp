/*
 * Holds the latest on-time marks in a queue and takes the sample rate as the slope of a
 * least-squares line through them.
 */
#include "demod/rate_tracker.h"

#include <cmath>

namespace {} // namespace

void TRateTracker::Add(int64_t referenceCycle, const TSamplePosition& onTime) {
    // A cycle index that does not advance cannot share a time axis with the marks held, so the
    // line starts anew.
    if (!marks_.empty() && referenceCycle <= marks_.back().Cycle) {
        marks_.clear();
    }
    marks_.push_back({referenceCycle, onTime});
    if (marks_.size() > Capacity) {
        marks_.pop_front();
    }
}

std::optional<double> TRateTracker::SamplesPerSecond() const {
    if (marks_.size() < 2) {
        return std::nullopt;
    }
    const TMark& first = marks_.front();
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double sxy = 0.0;
    for (const TMark& mark : marks_) {
        // Rounding takes up a few cycles of slack: 59998 cycles after the first mark still give x
        // = 60.
        const double x = std::round(static_cast<double>(mark.Cycle - first.Cycle) / kCarrierHz);
        const double y = mark.Position.Since(first.Position);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const auto n = static_cast<double>(marks_.size());
    const double det = n * sxx - sx * sx;
    if (det <= 0.0) {
        return std::nullopt;
    }
    return (n * sxy - sx * sy) / det;
}
