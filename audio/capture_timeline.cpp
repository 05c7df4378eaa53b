#include "audio/capture_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kNsPerSecond = 1e9;
// The readings the line is fitted through: the last seconds of them.
constexpr double kWindowSeconds = 10.0;
constexpr size_t kMaxReadings = 1024;
// Below this span of samples the slope is the one known before (at first the
// nominal rate): a few readings close together say little about it.
constexpr double kMinSlopeSeconds = 0.2;
// A card's clock is off its nominal rate by tens to hundreds of ppm; a slope
// further off is no card's.
constexpr double kMaxRateError = 1e-3;
// The stretches of readings whose earliest ones make the line, and the share
// of readings the spread covers.
constexpr size_t kStretches = 4;
constexpr double kHighQuantile = 0.95;
// How far a reading may lie from the line and still be on it: the scatter of
// a USB card's pointer reaches a few milliseconds, always late.
constexpr double kEarlyNs = 5e6;
constexpr double kLateNs = 20e6;
// Readings off the line over this long decide: a new line, or no timing.
constexpr double kStraySeconds = 0.25;
constexpr double kKeepStraysSeconds = 1.0;
// The two clocks' offset moves only when the real-time clock is stepped; the
// readings of it scatter by well under this.
constexpr int64_t kOffsetStepNs = 100'000;
constexpr size_t kKeepOffsets = 8;

struct TFit {
    double NsPerSample = 0.0;
    double LowNs = 0.0;    // the line's time at the first reading, from that reading's time
    double SpreadNs = 0.0; // how far most readings lie above the line
    double MinNs = 0.0;    // the readings furthest below and above it
    double MaxNs = 0.0;
    bool SlopeFitted = false;
};

double Quantile(std::vector<double>& values, double q) {
    const auto at = static_cast<size_t>(q * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

// A line along the readings' lower edge: through the earliest reading of
// each stretch of them (taken against `slope`, the slope known before), by
// least squares once they span long enough; before, at `slope` through the
// earliest of all. The earliest readings are those taken right as the
// pointer moved, so the line does not take on the lateness of the others.
template <typename TReadings>
TFit FitReadings(const TReadings& readings, double slope, double minSpan,
                 std::vector<double>& residuals) {
    TFit fit{.NsPerSample = slope};
    const auto& first = readings.front();
    const auto x = [&](const auto& r) {
        return static_cast<double>(r.Sample - first.Sample);
    };
    const auto y = [&](const auto& r) {
        return static_cast<double>(r.Ns - first.Ns);
    };
    const double span = x(readings.back());
    residuals.clear();
    for (const auto& r : readings) {
        residuals.push_back(y(r) - slope * x(r));
    }
    fit.LowNs = *std::min_element(residuals.begin(), residuals.end());
    if (readings.size() >= kStretches && span >= minSpan && span > 0.0) {
        std::vector<size_t> earliest(kStretches, readings.size());
        for (size_t i = 0; i < readings.size(); ++i) {
            const auto stretch =
                std::min(kStretches - 1, static_cast<size_t>(x(readings[i]) / span * kStretches));
            if (earliest[stretch] == readings.size() ||
                residuals[i] < residuals[earliest[stretch]]) {
                earliest[stretch] = i;
            }
        }
        double n = 0.0;
        double meanX = 0.0;
        double meanY = 0.0;
        for (const size_t i : earliest) {
            if (i < readings.size()) {
                n += 1.0;
                meanX += x(readings[i]);
                meanY += y(readings[i]);
            }
        }
        meanX /= n;
        meanY /= n;
        double sxx = 0.0;
        double sxy = 0.0;
        for (const size_t i : earliest) {
            if (i < readings.size()) {
                sxx += (x(readings[i]) - meanX) * (x(readings[i]) - meanX);
                sxy += (x(readings[i]) - meanX) * (y(readings[i]) - meanY);
            }
        }
        if (n >= 2.0 && sxx > 0.0) {
            fit.NsPerSample = sxy / sxx;
            fit.LowNs = meanY - fit.NsPerSample * meanX;
            fit.SlopeFitted = true;
        }
    }
    for (size_t i = 0; i < readings.size(); ++i) {
        residuals[i] = y(readings[i]) - fit.LowNs - fit.NsPerSample * x(readings[i]);
    }
    const auto [min, max] = std::minmax_element(residuals.begin(), residuals.end());
    fit.MinNs = *min;
    fit.MaxNs = *max;
    fit.SpreadNs = Quantile(residuals, kHighQuantile);
    return fit;
}

} // namespace

double TCaptureTimeline::TLine::At(int64_t sample) const {
    return static_cast<double>(Ns) + static_cast<double>(sample - Sample) * NsPerSample;
}

TCaptureTimeline::TCaptureTimeline(double sampleRate)
    : sampleRate_(sampleRate), nominalNsPerSample_(kNsPerSecond / sampleRate),
      nsPerSample_(nominalNsPerSample_) {}

void TCaptureTimeline::Add(int64_t sample, int64_t monotonicNs, int64_t realtimeOffsetNs) {
    if (offsets_.empty() ||
        std::llabs(realtimeOffsetNs - offsets_.back().OffsetNs) > kOffsetStepNs) {
        offsets_.push_back({monotonicNs, realtimeOffsetNs});
        if (offsets_.size() > kKeepOffsets) {
            offsets_.pop_front();
        }
    }
    const TReading reading{sample, monotonicNs};
    if (!hasLine_ || restarting_) {
        const TLine before = line_;
        const bool counts = hasLine_;
        StartLine({reading});
        if (counts) {
            CountLost(before, line_, sample);
        }
        restarting_ = false;
        return;
    }
    if (Fits(reading, line_)) {
        readings_.push_back(reading);
        while (readings_.size() > kMaxReadings ||
               static_cast<double>(sample - readings_.front().Sample) >
                   kWindowSeconds * sampleRate_) {
            readings_.pop_front();
        }
        strays_.clear();
        Fit();
        timing_ = ECaptureTiming::Timestamps;
        return;
    }
    strays_.push_back(reading);
    while (strays_.size() > kMaxReadings || static_cast<double>(sample - strays_.front().Sample) >
                                                kKeepStraysSeconds * sampleRate_) {
        strays_.pop_front();
    }
    if (strays_.size() < 2 ||
        static_cast<double>(sample - strays_.front().Sample) < kStraySeconds * sampleRate_) {
        return;
    }
    // Off the line for a while: if the readings lie on a line of their own at
    // the card's rate, the samples or the clock jumped; if not, they time
    // nothing.
    const TFit fit =
        FitReadings(strays_, nsPerSample_, std::numeric_limits<double>::infinity(), residuals_);
    if (fit.MaxNs - fit.MinNs <= kLateNs) {
        const TLine before = line_;
        const int64_t from = strays_.front().Sample;
        const std::deque<TReading> strays = strays_;
        StartLine(strays);
        CountLost(before, line_, from);
        ++jumps_;
        return;
    }
    timing_ = ECaptureTiming::SampleCount;
}

void TCaptureTimeline::Restart() {
    restarting_ = hasLine_;
}

void TCaptureTimeline::StartLine(const std::deque<TReading>& readings) {
    readings_ = readings;
    strays_.clear();
    hasLine_ = true;
    timing_ = ECaptureTiming::Timestamps;
    Fit();
}

void TCaptureTimeline::Fit() {
    TFit fit = FitReadings(readings_, nsPerSample_, kMinSlopeSeconds * sampleRate_, residuals_);
    if (fit.SlopeFitted && std::abs(fit.NsPerSample / nominalNsPerSample_ - 1.0) > kMaxRateError) {
        // A slope no card has: the one known before.
        fit = FitReadings(readings_, nsPerSample_, std::numeric_limits<double>::infinity(),
                          residuals_);
    }
    if (fit.SlopeFitted) {
        nsPerSample_ = fit.NsPerSample;
    }
    line_ = {readings_.front().Sample, readings_.front().Ns + std::llround(fit.LowNs),
             fit.NsPerSample};
    spreadNs_ = fit.SpreadNs;
}

bool TCaptureTimeline::Fits(const TReading& reading, const TLine& line) const {
    const double off = static_cast<double>(reading.Ns) - line.At(reading.Sample);
    return off >= -kEarlyNs && off <= kLateNs;
}

void TCaptureTimeline::CountLost(const TLine& before, const TLine& after, int64_t sample) {
    const double laterNs = after.At(sample) - before.At(sample);
    if (laterNs > 0.0) {
        lost_ += std::llround(laterNs / nominalNsPerSample_);
    }
}

int64_t TCaptureTimeline::MonotonicNs(int64_t sample) const {
    return hasLine_ ? std::llround(line_.At(sample)) : 0;
}

int64_t TCaptureTimeline::RealtimeNs(int64_t monotonicNs) const {
    if (offsets_.empty()) {
        return monotonicNs;
    }
    auto offset = std::find_if(offsets_.rbegin(), offsets_.rend(),
                               [&](const TOffset& o) { return o.FromNs <= monotonicNs; });
    return monotonicNs + (offset == offsets_.rend() ? offsets_.front() : *offset).OffsetNs;
}
