#pragma once
// A run of the simulator's AM signal through the demodulator: consecutive
// frames from the encoder, the signal as a sound card captures it (16-bit),
// fed block by block with each block's true capture time, so that frame i's
// on-time mark is due at FirstFrameNs + i seconds.

#include "demod/am_demodulator.h"
#include "tools/irigsim/am_signal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int64_t FirstFrameNs = 1'735'689'540LL * 1'000'000'000LL;

// Samples the card took but never delivered: from `atSeconds` (signal time)
// for `durationSeconds`; the capture times stay true.
struct TLostSamples {
    double AtSeconds = 0.0;
    double DurationSeconds = 0.0;
};

struct TAmRun {
    TAmSignalSettings Signal;
    int Frames = 6;
    // Frame texts to send instead of the encoder's (bits 1..99).
    std::vector<std::string> Texts{};
    size_t BlockSamples = 1024; // 0: the whole capture in one block
    double TailSeconds = 0.05;  // noise after the last frame
    std::vector<TLostSamples> Lost{};
    bool Finish = true; // tell the demodulator the samples ended
    // Stop feeding at this signal time (the samples end mid-frame).
    std::optional<double> EndSeconds{};
};

struct TAmRunResult {
    std::vector<std::string> Sent;
    std::vector<TAmFrame> Frames;
    TAmSignalStatus Status;
};

// The frames the encoder makes for `count` seconds from 2024-12-31T23:59:00Z on.
std::vector<std::string> EncodedFrames(int count);

TAmRunResult RunAm(const TAmRun& run);

// The frame whose on-time mark lies nearest this frame's, by index since the
// first frame; the error of the mark in microseconds.
int FrameIndexOf(const TAmFrame& frame);
double OnTimeErrorUs(const TAmFrame& frame);
