#include "demod/carrier_tracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The phase lock: second order, natural frequency 2 Hz, damping 0.7, steered
// once a cycle. Slow enough that the noise of single cycles averages out,
// fast enough to follow any sound card's drift.
constexpr double kLoopOmega = 2.0 * kPi * 2.0 / kCarrierHz;
constexpr double kPhaseGain = 2.0 * 0.7 * kLoopOmega;
constexpr double kFrequencyGain = kLoopOmega * kLoopOmega;
// No card is further off than this; a lock that drifts beyond is noise.
constexpr double kMaxOffset = 2e-3;

// The carrier is there when the cycles' phases agree: the length of their
// mean phasor over their mean length, averaged over about 32 cycles.
constexpr double kAverageWeight = 1.0 / 32.0;
constexpr int kSearchCycles = 32;
constexpr double kLockCoherence = 0.6;
constexpr double kLossCoherence = 0.35;
constexpr int kLossCycles = 64;
constexpr double kMinMagnitude = 1e-4; // -80 dB of full scale
// Cycles after the lock is taken that still carry its phase step.
constexpr int64_t kSettleCycles = 4;

// The factor on the rate that puts the oscillator `cycles` ahead of the
// carrier by the end of the next cycle. That cycle ends when the oscillator
// has turned once, so it lasts 1 / factor carrier cycles: a plain 1 + cycles
// would overshoot a jump back of half a cycle to a whole one.
double Gaining(double cycles) {
    return 1.0 / (1.0 - cycles);
}

} // namespace

TCarrierTracker::TCarrierTracker(double sampleRate)
    : nominal_(kCarrierHz / sampleRate), frequency_(nominal_), rate_(nominal_) {}

void TCarrierTracker::Mix(const int16_t* samples, size_t count, size_t stride) {
    MixSamples(samples, count, stride, 1.0 / 32768.0);
}

void TCarrierTracker::Mix(const float* samples, size_t count, size_t stride) {
    MixSamples(samples, count, stride, 1.0);
}

template <typename TSample>
void TCarrierTracker::MixSamples(const TSample* samples, size_t count, size_t stride,
                                 double scale) {
    while (count > 0) {
        if (!open_) {
            OpenHalf();
        }
        const size_t take = std::min(left_, count);
        double re = re_;
        double im = im_;
        double pr = pr_;
        double pi = pi_;
        const double wr = wr_;
        const double wi = wi_;
        for (size_t i = 0; i < take; ++i) {
            const double x = static_cast<double>(samples[i * stride]) * scale;
            re += x * pr;
            im += x * pi;
            const double turned = pr * wr - pi * wi;
            pi = pr * wi + pi * wr;
            pr = turned;
        }
        re_ = re;
        im_ = im;
        pr_ = pr;
        pi_ = pi;
        samples += take * stride;
        count -= take;
        left_ -= take;
        taken_ += take;
        nextSample_ += static_cast<int64_t>(take);
        if (left_ == 0) {
            CloseHalf();
        }
    }
}

void TCarrierTracker::OpenHalf() {
    const double step = 2.0 * rate_; // half cycles a sample
    left_ = phase_ >= 1.0 ? 0 : static_cast<size_t>(std::ceil((1.0 - phase_) / step));
    // The phasor is j * exp(-j * oscillator phase): a sine in phase with the
    // oscillator then sums to a positive real amplitude.
    const double angle = kPi * (static_cast<double>(half_ & 1) + phase_) - kPi / 2.0;
    pr_ = std::cos(angle);
    pi_ = -std::sin(angle);
    wr_ = std::cos(kPi * step);
    wi_ = -std::sin(kPi * step);
    re_ = 0.0;
    im_ = 0.0;
    taken_ = 0;
    open_ = true;
}

void TCarrierTracker::CloseHalf() {
    const double step = 2.0 * rate_;
    halves_[0] = halves_[1];
    halves_[1] = halves_[2];
    halves_[2] = THalf{re_, im_, halfStart_, rate_};
    halvesHeld_ = std::min(halvesHeld_ + 1, 3);
    const int64_t closed = half_++;
    phase_ += static_cast<double>(taken_) * step - 1.0;
    halfStart_ = TSamplePosition{nextSample_, 0.0}.Plus(-phase_ / step);
    open_ = false;
    if ((closed & 1) != 0) {
        if (halvesHeld_ >= 2) {
            EndCycle();
        }
    } else if (halvesHeld_ == 3) {
        MakeRecord();
    }
}

// Scaled by the window's true length, half a cycle at each half's rate, not
// by its count of samples: a window that holds one sample more holds it where
// the carrier crosses zero, where it adds next to nothing.
std::complex<double> TCarrierTracker::Window(const THalf& first, const THalf& second) {
    const double length = 0.5 / first.Rate + 0.5 / second.Rate;
    return std::complex<double>(first.Re + second.Re, first.Im + second.Im) * (2.0 / length);
}

// A cycle of the rising windows has ended: steer the oscillator for the next one.
void TCarrierTracker::EndCycle() {
    const std::complex<double> value = Window(halves_[1], halves_[2]);
    const double magnitude = std::abs(value);
    meanValue_ += (value - meanValue_) * kAverageWeight;
    meanMagnitude_ += (magnitude - meanMagnitude_) * kAverageWeight;
    const double coherence = meanMagnitude_ > 0.0 ? std::abs(meanValue_) / meanMagnitude_ : 0.0;
    rate_ = frequency_;
    if (!locked_) {
        if (++searchCycles_ >= kSearchCycles && meanMagnitude_ > kMinMagnitude &&
            coherence > kLockCoherence) {
            locked_ = true;
            ++lock_;
            lockedAt_ = (half_ - 1) / 2;
            weakCycles_ = 0;
            reference_ = meanMagnitude_;
            // Jump to the carrier's phase; the average starts again from it.
            rate_ = frequency_ * Gaining(std::arg(meanValue_) / (2.0 * kPi));
            meanValue_ = std::abs(meanValue_);
        }
        return;
    }
    // Silence keeps its phase: the averages fall together, so the carrier is
    // lost too when what is left of it is too weak to have been found.
    const bool weak = coherence < kLossCoherence || meanMagnitude_ < kMinMagnitude;
    weakCycles_ = weak ? weakCycles_ + 1 : 0;
    if (weakCycles_ >= kLossCycles) {
        locked_ = false;
        searchCycles_ = 0;
        return;
    }
    if (magnitude < weakBelow_ || reference_ <= 0.0) {
        return;
    }
    reference_ += (magnitude - reference_) / 128.0;
    // The phase error in cycles, weighted by the cycle's strength: a mark
    // steers more than a space. Linear in the phase, so that a lock that
    // starts half a cycle off is pushed away at full strength.
    const double weight = std::min(magnitude / reference_, 2.0);
    const double error = std::clamp(std::arg(value) * weight, -1.0, 1.0) / (2.0 * kPi);
    frequency_ = std::clamp(frequency_ * (1.0 + kFrequencyGain * error),
                            nominal_ * (1 - kMaxOffset), nominal_ * (1 + kMaxOffset));
    rate_ = frequency_ * Gaining(kPhaseGain * error);
}

// The cycle whose falling window has just ended: both its windows are measured.
void TCarrierTracker::MakeRecord() {
    TCarrierCycle cycle;
    cycle.Index = (half_ - 1) / 2 - 1;
    cycle.Locked = locked_ && cycle.Index >= lockedAt_ + kSettleCycles;
    cycle.Lock = lock_;
    cycle.Value[kRisingWindows] = Window(halves_[0], halves_[1]);
    cycle.Value[kFallingWindows] = Window(halves_[1], halves_[2]);
    cycle.Start[kRisingWindows] = halves_[0].Start;
    cycle.Start[kFallingWindows] = halves_[1].Start;
    cycle.Rate = halves_[0].Rate;
    cycles_.push_back(cycle);
}

void TCarrierTracker::Restart() {
    locked_ = false;
    searchCycles_ = 0;
    weakCycles_ = 0;
    halvesHeld_ = 0;
    meanValue_ = {};
    meanMagnitude_ = 0.0;
    rate_ = frequency_;
}
