#pragma once
// AM IRIG-B (B12x) as a sound card captures it: a 1 kHz carrier whose amplitude
// is high (the mark) for the first 2, 5 or 8 ms of every 10 ms element (a zero,
// a one, a position marker) and low (the space) for the rest. On request the
// card's sample-rate error, white noise, inverted polarity, dropouts of the
// carrier and a capture that starts anywhere in a frame. Everything is
// deterministic, and the true instant of every on-time mark is known, so the
// tests and the benchmarks can measure the demodulator against it.
//
// Signal time is in seconds from the first frame's on-time mark: frame i's
// reference marker begins at second i.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

// The carrier is missing (noise goes on) for a while.
struct TAmDropout {
    double AtSeconds = 0.0; // signal time
    double DurationSeconds = 0.0;
};

struct TAmSignalSettings {
    double SampleRate = 48000.0; // the card's nominal rate
    double RateErrorPpm = 0.0;   // the card really takes sampleRate * (1 + ppm / 10^6) a second
    double StartSeconds = 0.0;   // signal time of the first sample
    // The carrier's phase at each element's leading edge: 0 puts a rising zero
    // crossing on every edge, as a conforming generator does.
    double CarrierPhaseDegrees = 0.0;
    double ModulationRatio = 10.0 / 3.0; // mark amplitude over space amplitude
    double Amplitude = 0.5;              // peak of the mark, full scale 1
    bool Inverted = false;               // the pair wired the other way round
    // Mark power (amplitude^2 / 2) over the power of white noise across the
    // whole band; none: no noise.
    std::optional<double> SnrDb{};
    uint64_t NoiseSeed = 1;
    std::vector<TAmDropout> Dropouts{};
};

class TAmSignal {
public:
    // One text per frame: bits 1..99 (the reference marker of bit 0 is added)
    // or bits 0..99, "0", "1" and "M" each; any other character sends no
    // carrier for its element. Before the first frame and after the last there
    // is no carrier either.
    TAmSignal(const std::vector<std::string>& frameTexts, TAmSignalSettings settings);
    // One frame more after the last, for a signal made as it goes; the
    // frames before the one being made are forgotten.
    void AddFrame(const std::string& frameText);

    // The next samples, full scale 1 (not clipped).
    void Generate(std::span<double> out);
    std::vector<double> Next(size_t count);

    int64_t SamplesMade() const { return made_; }
    // Samples from the first one to the end of the last frame.
    int64_t SamplesToEnd() const;
    // The card's true rate, in samples a second of signal time.
    double TrueRate() const { return trueRate_; }
    // Signal time of a (fractional) sample position.
    double SignalSeconds(double sample) const;
    // Where frame i's on-time mark falls, as a fractional sample position.
    double OnTimeSample(int frame) const;

private:
    double Clean(double seconds) const;

    std::deque<std::string> elements_; // 100 symbols a frame, from frame firstFrame_ on
    int64_t firstFrame_ = 0;
    TAmSignalSettings settings_;
    double trueRate_;
    double noiseSigma_ = 0.0;
    std::mt19937_64 random_;
    std::normal_distribution<double> noise_{0.0, 1.0};
    int64_t made_ = 0;
};

// Full scale 1 to 16-bit PCM: rounded, and clipped as a card clips.
std::vector<int16_t> ToPcm16(std::span<const double> samples);
