#include "tools/irigsim/am_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kCarrierHz = 1000.0;
constexpr int kElementsPerFrame = 100;

// The share of its element a symbol holds the mark: 2, 5 or 8 ms of 10;
// a negative share sends no carrier at all.
double MarkShare(char symbol) {
    switch (symbol) {
    case '0':
        return 0.2;
    case '1':
        return 0.5;
    case 'M':
        return 0.8;
    default:
        return -1.0;
    }
}

} // namespace

TAmSignal::TAmSignal(const std::vector<std::string>& frameTexts, TAmSignalSettings settings)
    : settings_(std::move(settings)),
      trueRate_(settings_.SampleRate * (1.0 + settings_.RateErrorPpm * 1e-6)),
      random_(settings_.NoiseSeed) {
    for (const std::string& text : frameTexts) {
        AddFrame(text);
    }
    if (settings_.SnrDb) {
        const double markPower = settings_.Amplitude * settings_.Amplitude / 2.0;
        noiseSigma_ = std::sqrt(markPower / std::pow(10.0, *settings_.SnrDb / 10.0));
    }
}

void TAmSignal::AddFrame(const std::string& frameText) {
    const auto current =
        static_cast<int64_t>(std::floor(SignalSeconds(static_cast<double>(made_))));
    while (!elements_.empty() && firstFrame_ < current) {
        elements_.pop_front();
        ++firstFrame_;
    }
    std::string frame = frameText.size() + 1 == kElementsPerFrame ? "M" + frameText : frameText;
    frame.resize(kElementsPerFrame, '?');
    elements_.push_back(std::move(frame));
}

double TAmSignal::SignalSeconds(double sample) const {
    return settings_.StartSeconds + sample / trueRate_;
}

double TAmSignal::OnTimeSample(int frame) const {
    return (frame - settings_.StartSeconds) * trueRate_;
}

int64_t TAmSignal::SamplesToEnd() const {
    const auto end = firstFrame_ + static_cast<int64_t>(elements_.size());
    return static_cast<int64_t>(std::ceil(OnTimeSample(static_cast<int>(end))));
}

double TAmSignal::Clean(double seconds) const {
    const double frameStart = std::floor(seconds);
    const auto frame = static_cast<int64_t>(frameStart) - firstFrame_;
    if (frame < 0 || frame >= static_cast<int64_t>(elements_.size())) {
        return 0.0;
    }
    for (const TAmDropout& dropout : settings_.Dropouts) {
        if (seconds >= dropout.AtSeconds && seconds < dropout.AtSeconds + dropout.DurationSeconds) {
            return 0.0;
        }
    }
    const double elementsIn = (seconds - frameStart) * kElementsPerFrame;
    const int element = std::min(static_cast<int>(elementsIn), kElementsPerFrame - 1);
    const double share = MarkShare(elements_[static_cast<size_t>(frame)][element]);
    if (share < 0.0) {
        return 0.0;
    }
    const double mark = settings_.Amplitude;
    const double level = elementsIn - element < share ? mark : mark / settings_.ModulationRatio;
    // The cycle count since the first on-time mark, taken modulo one cycle before
    // the sine, keeps the phase exact however long the signal runs.
    const double cycles = seconds * kCarrierHz;
    const double phase = 2.0 * std::numbers::pi * (cycles - std::floor(cycles)) +
                         settings_.CarrierPhaseDegrees * std::numbers::pi / 180.0;
    const double carrier = level * std::sin(phase);
    return settings_.Inverted ? -carrier : carrier;
}

void TAmSignal::Generate(std::span<double> out) {
    for (double& sample : out) {
        sample = Clean(SignalSeconds(static_cast<double>(made_)));
        if (noiseSigma_ > 0.0) {
            sample += noiseSigma_ * noise_(random_);
        }
        ++made_;
    }
}

std::vector<double> TAmSignal::Next(size_t count) {
    std::vector<double> out(count);
    Generate(out);
    return out;
}

std::vector<int16_t> ToPcm16(std::span<const double> samples) {
    std::vector<int16_t> pcm;
    pcm.reserve(samples.size());
    for (const double sample : samples) {
        const double scaled = std::round(sample * 32768.0);
        pcm.push_back(static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0)));
    }
    return pcm;
}
