#pragma once
// Finds the 1 kHz carrier and follows it. A local oscillator, phase-locked to
// the carrier, cuts the samples into half cycles; each cycle's amplitude and
// phase come from a one-cycle DFT over two of them. Two sets of windows are
// measured, the second half a cycle after the first, so that whatever the
// polarity one set starts each window exactly where the amplitude may step.
//
// The lock counts cycles of the carrier, not of the sound card's clock, so a
// card that runs hundreds of ppm off still cuts every 10 ms element into
// exactly ten cycles.

#include "demod/carrier_cycle.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

class TCarrierTracker {
public:
    explicit TCarrierTracker(double sampleRate);

    // The next samples of the channel: every `stride`-th value, 16-bit full
    // scale or full scale 1.
    void Mix(const int16_t* samples, size_t count, size_t stride);
    void Mix(const float* samples, size_t count, size_t stride);

    // The cycles completed since they were last cleared, oldest first; every
    // cycle comes out, locked or not, so that time goes on downstream.
    std::vector<TCarrierCycle>& Cycles() { return cycles_; }

    // Looks for the carrier afresh: samples were lost, its phase jumped.
    void Restart();
    // Cycles weaker than this (a dropout) do not steer the lock; 0 lets all.
    void SetWeakBelow(double amplitude) { weakBelow_ = amplitude; }

    bool Locked() const { return locked_; }
    // The carrier's frequency as locked, in cycles per sample (the nominal
    // 1 kHz until the lock is taken).
    double Rate() const { return frequency_; }
    // The average cycle amplitude, full scale 1.
    double Magnitude() const { return meanMagnitude_; }

private:
    struct THalf {
        double Re = 0.0;
        double Im = 0.0;
        TSamplePosition Start;
        double Rate = 0.0;
    };

    template <typename TSample>
    void MixSamples(const TSample* samples, size_t count, size_t stride, double scale);
    void OpenHalf();
    void CloseHalf();
    void EndCycle();
    void MakeRecord();
    static std::complex<double> Window(const THalf& first, const THalf& second);

    double nominal_;   // cycles per sample at exactly 1 kHz
    double frequency_; // the loop's estimate, cycles per sample
    double rate_;      // the oscillator's rate over this cycle (frequency plus phase steering)

    // The half cycle being summed, and the oscillator's phase of its first
    // sample counted in half cycles from its start.
    int64_t half_ = 0;
    double phase_ = 0.0;
    bool open_ = false;
    size_t left_ = 0;
    size_t taken_ = 0;
    double re_ = 0.0;
    double im_ = 0.0;
    double pr_ = 1.0; // the mixing phasor of the next sample
    double pi_ = 0.0;
    double wr_ = 1.0; // its turn a sample
    double wi_ = 0.0;
    TSamplePosition halfStart_;
    int64_t nextSample_ = 0;

    std::array<THalf, 3> halves_{}; // the last three finished, newest last
    int halvesHeld_ = 0;

    bool locked_ = false;
    int64_t lock_ = 0;
    int64_t lockedAt_ = 0; // cycle index the lock was taken at
    int searchCycles_ = 0;
    int weakCycles_ = 0;
    std::complex<double> meanValue_{};
    double meanMagnitude_ = 0.0;
    double reference_ = 0.0; // amplitude the phase detector is scaled by
    double weakBelow_ = 0.0;

    std::vector<TCarrierCycle> cycles_;
};
