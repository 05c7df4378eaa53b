#include "tools/irigsim/am_stream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kElements = 100;
// Silence after the last boundary marker: the element after it ends.
constexpr double kTailSeconds = 0.02;

// The frames before the first that the lead reaches into, plain: the device
// was running well before the recording began.
std::vector<std::string> LeadFrames(const TControlFields& control, const TDeviceFaults& device,
                                    int64_t firstUtc, int count) {
    TDeviceStream before(control, {}, TDeviceFaults{.LocalTime = device.LocalTime});
    std::vector<std::string> texts;
    for (int i = count; i > 0; --i) {
        texts.push_back(AmElements(before.Next(firstUtc - i), true));
    }
    return texts;
}

TAmSignalSettings SignalSettings(const TAmOptions& am, uint64_t seed, int leadFrames,
                                 double leadSeconds) {
    TAmSignalSettings settings{
        .SampleRate = static_cast<double>(am.SampleRate),
        .RateErrorPpm = am.RateErrorPpm,
        .StartSeconds = leadFrames - leadSeconds,
        .CarrierPhaseDegrees = am.CarrierPhaseDegrees,
        .ModulationRatio = am.ModulationRatio,
        .Amplitude = am.Amplitude,
        .Inverted = am.Inverted,
        .SnrDb = am.SnrDb,
        .NoiseSeed = seed,
    };
    for (TAmDropout dropout : am.Dropouts) {
        dropout.AtSeconds += leadFrames;
        settings.Dropouts.push_back(dropout);
    }
    return settings;
}

} // namespace

double AmLeadSeconds(const TAmOptions& am, const TLineFaults& faults) {
    return am.LeadSeconds + (faults.LeadingGarbage ? kGarbageLeadSeconds : 0.0);
}

std::string AmElements(const TSentFrame& frame, bool referenceMarker) {
    std::string elements(kElements, '-');
    elements[0] = referenceMarker ? 'M' : '-';
    if (frame.Sent) {
        std::copy_n(frame.FrameText.begin(),
                    std::min<size_t>(frame.FrameText.size(), kElements - 1), elements.begin() + 1);
    }
    return elements;
}

TAmStream::TAmStream(const TControlFields& control, const TLineFaults& faults,
                     const TDeviceFaults& device, const TAmOptions& am, int64_t firstUtc,
                     std::optional<int64_t> frames)
    : stream_(control, faults, device), am_(am), frames_(frames), firstUtc_(firstUtc),
      leadFrames_(static_cast<int>(std::ceil(AmLeadSeconds(am, faults)))),
      signal_(LeadFrames(control, device, firstUtc, leadFrames_),
              SignalSettings(am, faults.Seed, leadFrames_, AmLeadSeconds(am, faults))) {}

void TAmStream::AddFramesUntil(double seconds) {
    while (!ended_ && static_cast<double>(leadFrames_ + added_) <= seconds) {
        if (frames_ && added_ >= *frames_) {
            // The last frame's boundary: the reference marker of the second after it.
            signal_.AddFrame(std::string(1, boundary_ ? 'M' : '-'));
            ended_ = true;
            return;
        }
        const TSentFrame frame = stream_.Next(firstUtc_ + added_);
        signal_.AddFrame(AmElements(frame, boundary_));
        boundary_ = frame.Sent && frame.Boundary;
        ++added_;
    }
}

void TAmStream::Generate(std::span<int16_t> out) {
    const auto channels = static_cast<size_t>(am_.Channels);
    const size_t count = out.size() / channels;
    AddFramesUntil(signal_.SignalSeconds(static_cast<double>(signal_.SamplesMade() + count)));
    samples_.resize(count);
    signal_.Generate(samples_);
    const std::vector<int16_t> pcm = ToPcm16(samples_);
    for (size_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const bool carries = !am_.Channel || static_cast<size_t>(*am_.Channel) == c;
            out[i * channels + c] = carries ? pcm[i] : int16_t{0};
        }
    }
}

int64_t TAmStream::FramesToEnd() const {
    const int64_t boundary = leadFrames_ + frames_.value_or(0);
    const double end = signal_.OnTimeSample(static_cast<int>(boundary)) +
                       (1.0 / kElements + kTailSeconds) * signal_.TrueRate();
    return static_cast<int64_t>(std::ceil(end));
}
