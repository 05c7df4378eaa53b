/*
 * Pairs sample numbers with capture times and converts between them at the current rate. Follows
 * judges a block against the latest one, so it has to be asked before Add replaces that; TimeNs
 * works from the sparser anchors.
 */
#include "demod/capture_clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNsPerSecond = 1e9;
constexpr double kAnchorSpacingSeconds = 1e-3;
constexpr double kKeepSeconds = 3.0;
constexpr double kRateSlack = 1e-3;

} // namespace

TCaptureClock::TCaptureClock(double samplesPerSecond, int64_t toleranceNs)
    : samplesPerSecond_(samplesPerSecond), toleranceNs_(toleranceNs) {}

bool TCaptureClock::Follows(int64_t first, int64_t firstNs) const {
    if (!hasLast_) {
        return true;
    }
    const double elapsedNs =
        static_cast<double>(first - last_.Sample) * kNsPerSecond / samplesPerSecond_;
    const double offNs = static_cast<double>(firstNs - last_.Ns) - elapsedNs;
    // A block 480 samples on at 48000 a second is due after 10 ms; with a 2 ms tolerance it may be
    // 2.01 ms early or late.
    return std::abs(offNs) <= static_cast<double>(toleranceNs_) + kRateSlack * elapsedNs;
}

void TCaptureClock::Add(int64_t first, int64_t firstNs) {
    last_ = {first, firstNs};
    hasLast_ = true;
    const double spacing = kAnchorSpacingSeconds * samplesPerSecond_;
    if (anchors_.empty() || static_cast<double>(first - anchors_.back().Sample) >= spacing) {
        anchors_.push_back(last_);
    }
    const double keep = kKeepSeconds * samplesPerSecond_;
    // The front goes only once its successor is over 3 s back too, so positions early in that span
    // still have a block start before them.
    while (anchors_.size() > 1 && static_cast<double>(first - anchors_[1].Sample) > keep) {
        anchors_.pop_front();
    }
}

void TCaptureClock::Clear() {
    hasLast_ = false;
    anchors_.clear();
}

int64_t TCaptureClock::TimeNs(const TSamplePosition& position) const {
    if (anchors_.empty()) {
        return 0;
    }
    auto after = std::upper_bound(
        anchors_.begin(), anchors_.end(), position.Whole,
        [](int64_t sample, const TAnchor& anchor) { return sample < anchor.Sample; });
    const TAnchor& anchor = after == anchors_.begin() ? anchors_.front() : *std::prev(after);
    const double samples = position.Since(TSamplePosition{anchor.Sample, 0.0});
    // Only the distance passes through double, so a large Ns loses no digits. 24.5 samples at
    // 48000 a second add 510417 ns.
    return anchor.Ns + std::llround(samples * kNsPerSecond / samplesPerSecond_);
}
