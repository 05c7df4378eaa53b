#include "health/offset_stats.h"

#include <cmath>

namespace {
constexpr double NanosPerMilli = 1e6;
}

void TOffsetWindow::Add(int64_t offsetNs) {
    offsetsNs_[next_] = offsetNs;
    next_ = (next_ + 1) % Capacity;
    if (size_ < Capacity) {
        ++size_;
    }
}

void TOffsetWindow::Clear() {
    next_ = 0;
    size_ = 0;
}

TOffsetSummary TOffsetWindow::Summary() const {
    TOffsetSummary summary;
    summary.frames = size_;
    if (size_ == 0) {
        return summary;
    }
    // Deviations from the first figure keep the sums small, so that an offset
    // of hours does not swamp microseconds of jitter.
    const int64_t base = offsetsNs_[0];
    double sum = 0.0;
    for (size_t i = 0; i < size_; ++i) {
        sum += static_cast<double>(offsetsNs_[i] - base);
    }
    const double meanFromBase = sum / static_cast<double>(size_);
    double squares = 0.0;
    for (size_t i = 0; i < size_; ++i) {
        const double deviation = static_cast<double>(offsetsNs_[i] - base) - meanFromBase;
        squares += deviation * deviation;
    }
    summary.meanMs = (static_cast<double>(base) + meanFromBase) / NanosPerMilli;
    summary.jitterMs = std::sqrt(squares / static_cast<double>(size_)) / NanosPerMilli;
    return summary;
}
