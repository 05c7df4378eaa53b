#pragma once
// The simulated device as an AM IRIG-B generator: the frames of the device
// stream, with its clock faults and those of its line that carry bits, keyed
// onto the 1 kHz carrier as a sound card plays or records it.
//
// Each second carries its reference marker, the boundary of the frame before,
// then bits 1 to 99 as sent. The line faults become what they are on a
// signal: a skipped or dropped frame is a second without carrier (its
// boundary goes with it), a left-out boundary is a reference marker without
// carrier, a flipped bit is keyed flipped, a zero bit sent as a NUL or a 0xB0
// byte is an element without carrier. Leading garbage is the tail of the
// frame before the first (the recording begins inside it); an empty packet
// carries no bits, so nothing.

#include "tools/irigsim/am_signal.h"
#include "tools/irigsim/device_stream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TAmOptions {
    int SampleRate = 48000;
    double CarrierPhaseDegrees = 0.0;
    double ModulationRatio = 10.0 / 3.0;
    double Amplitude = 0.5;
    std::optional<double> SnrDb{};
    double RateErrorPpm = 0.0;
    bool Inverted = false;
    std::vector<TAmDropout> Dropouts{}; // in seconds from the first frame's on-time mark
    // The signal begins this long before the first frame's on-time mark,
    // amid the frames the device sent before it.
    double LeadSeconds = 0.0;
    int Channels = 1;
    std::optional<int> Channel{}; // the one carrying the signal; none: every one
};

// Leading garbage: the recording begins this far into the frame before the first.
inline constexpr double kGarbageLeadSeconds = 0.375;

// How long the signal runs before the first frame's on-time mark.
double AmLeadSeconds(const TAmOptions& am, const TLineFaults& faults);

// One second's 100 elements: its reference marker (when the frame before
// sent its boundary) and bits 1 to 99 as sent; a frame not sent has no
// carrier after its reference marker.
std::string AmElements(const TSentFrame& frame, bool referenceMarker);

class TAmStream {
public:
    // The run from the frame due at `firstUtc` on; `frames` of them, or
    // endless.
    TAmStream(const TControlFields& control, const TLineFaults& faults, const TDeviceFaults& device,
              const TAmOptions& am, int64_t firstUtc, std::optional<int64_t> frames);

    // The next samples: out.size() / channels frames of the sound card, interleaved.
    void Generate(std::span<int16_t> out);
    // The card's frames from the first to the end of the last frame's
    // boundary marker (with a few carrier cycles of silence behind it), for a
    // run of so many frames.
    int64_t FramesToEnd() const;
    int64_t FramesMade() const { return signal_.SamplesMade(); }

private:
    // Keys the run's frames onto the signal up to signal time `seconds`.
    void AddFramesUntil(double seconds);

    TDeviceStream stream_;
    TAmOptions am_;
    std::optional<int64_t> frames_;
    int64_t firstUtc_;
    int leadFrames_;
    TAmSignal signal_;
    int64_t added_ = 0; // the run's frames keyed so far
    bool boundary_ = true;
    bool ended_ = false;
    std::vector<double> samples_;
};
