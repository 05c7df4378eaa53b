#include "health/offset_stats.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double NanosPerMilli = 1e6;

// The median of the first `size` figures, in place; the mean of the middle
// two for an even count, as the median is usually taken.
double Median(std::array<double, TOffsetWindow::Capacity>& figures, size_t size) {
    const auto begin = figures.begin();
    const auto middle = begin + static_cast<std::ptrdiff_t>(size / 2);
    std::nth_element(begin, middle, begin + static_cast<std::ptrdiff_t>(size));
    if (size % 2 == 1) {
        return *middle;
    }
    return (*std::max_element(begin, middle) + *middle) / 2.0;
}

double MedianAbsoluteDeviation(const std::array<int64_t, TOffsetWindow::Capacity>& offsets,
                               size_t size) {
    std::array<double, TOffsetWindow::Capacity> work{};
    std::copy_n(offsets.begin(), size, work.begin());
    const double median = Median(work, size);
    for (size_t i = 0; i < size; ++i) {
        work[i] = std::fabs(static_cast<double>(offsets[i]) - median);
    }
    return Median(work, size);
}

} // namespace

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
    summary.Frames = size_;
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
    summary.MeanMs = (static_cast<double>(base) + meanFromBase) / NanosPerMilli;
    summary.JitterMs = std::sqrt(squares / static_cast<double>(size_)) / NanosPerMilli;
    summary.MadMs = MedianAbsoluteDeviation(offsetsNs_, size_) / NanosPerMilli;
    return summary;
}
