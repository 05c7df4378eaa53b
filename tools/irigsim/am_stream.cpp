#include "tools/irigsim/am_stream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kElements = 100;
// Silence after the last boundary marker: the element after it ends.
constexpr double kTailSeconds = 0.02;

// The frames before the first that the lead reaches into, plain: the device
// was running well before the recording began.
std::vector<std::string> LeadFrames(const ControlFields& control, const DeviceFaults& device,
                                    int64_t firstUtc, int count) {
    DeviceStream before(control, {}, DeviceFaults{.localTime = device.localTime});
    std::vector<std::string> texts;
    for (int i = count; i > 0; --i) {
        texts.push_back(AmElements(before.Next(firstUtc - i), true));
    }
    return texts;
}

AmSignalSettings SignalSettings(const AmOptions& am, uint64_t seed, int leadFrames,
                                double leadSeconds) {
    AmSignalSettings settings{
        .sampleRate = static_cast<double>(am.sampleRate),
        .rateErrorPpm = am.rateErrorPpm,
        .startSeconds = leadFrames - leadSeconds,
        .carrierPhaseDegrees = am.carrierPhaseDegrees,
        .modulationRatio = am.modulationRatio,
        .amplitude = am.amplitude,
        .inverted = am.inverted,
        .snrDb = am.snrDb,
        .noiseSeed = seed,
    };
    for (AmDropout dropout : am.dropouts) {
        dropout.atSeconds += leadFrames;
        settings.dropouts.push_back(dropout);
    }
    return settings;
}

} // namespace

double AmLeadSeconds(const AmOptions& am, const LineFaults& faults) {
    return am.leadSeconds + (faults.leadingGarbage ? kGarbageLeadSeconds : 0.0);
}

std::string AmElements(const SentFrame& frame, bool referenceMarker) {
    std::string elements(kElements, '-');
    elements[0] = referenceMarker ? 'M' : '-';
    if (frame.sent) {
        std::copy_n(frame.frameText.begin(),
                    std::min<size_t>(frame.frameText.size(), kElements - 1), elements.begin() + 1);
    }
    return elements;
}

AmStream::AmStream(const ControlFields& control, const LineFaults& faults,
                   const DeviceFaults& device, const AmOptions& am, int64_t firstUtc,
                   std::optional<int64_t> frames)
    : stream_(control, faults, device), am_(am), frames_(frames), firstUtc_(firstUtc),
      leadFrames_(static_cast<int>(std::ceil(AmLeadSeconds(am, faults)))),
      signal_(LeadFrames(control, device, firstUtc, leadFrames_),
              SignalSettings(am, faults.seed, leadFrames_, AmLeadSeconds(am, faults))) {}

void AmStream::AddFramesUntil(double seconds) {
    while (!ended_ && static_cast<double>(leadFrames_ + added_) <= seconds) {
        if (frames_ && added_ >= *frames_) {
            // The last frame's boundary: the reference marker of the second after it.
            signal_.AddFrame(std::string(1, boundary_ ? 'M' : '-'));
            ended_ = true;
            return;
        }
        const SentFrame frame = stream_.Next(firstUtc_ + added_);
        signal_.AddFrame(AmElements(frame, boundary_));
        boundary_ = frame.sent && frame.boundary;
        ++added_;
    }
}

void AmStream::Generate(std::span<int16_t> out) {
    const auto channels = static_cast<size_t>(am_.channels);
    const size_t count = out.size() / channels;
    AddFramesUntil(signal_.SignalSeconds(static_cast<double>(signal_.SamplesMade() + count)));
    samples_.resize(count);
    signal_.Generate(samples_);
    const std::vector<int16_t> pcm = ToPcm16(samples_);
    for (size_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const bool carries = !am_.channel || static_cast<size_t>(*am_.channel) == c;
            out[i * channels + c] = carries ? pcm[i] : int16_t{0};
        }
    }
}

int64_t AmStream::FramesToEnd() const {
    const int64_t boundary = leadFrames_ + frames_.value_or(0);
    const double end = signal_.OnTimeSample(static_cast<int>(boundary)) +
                       (1.0 / kElements + kTailSeconds) * signal_.TrueRate();
    return static_cast<int64_t>(std::ceil(end));
}
