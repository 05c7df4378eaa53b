#pragma once
// The simulator's AM signal as the tests make it: irigsim --am over a year
// end, with a lead before the first frame, and what it keys in each second;
// and ALSA's file device serving the samples to the capture.

#include "demod/am_frame.h"
#include "tools/irigsim/device_stream.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

inline const std::string kAmStart = "2024-12-31T23:59:59Z";
inline constexpr TControlFields kAmControl{
    .OffsetHours = 5, .TimeQuality = 2, .ContinuousTimeQuality = 1};

struct TAmSim {
    int Frames = 3;
    double LeadSeconds = 1.0;
    int SampleRate = 48000;
    double Ppm = 0.0;
    std::vector<std::string> Options{}; // more of irigsim's options
    TLineFaults Faults{};               // the faults those options ask for
    TDeviceFaults Device{};

    // irigsim --am WAV with the run's fields and these options.
    std::vector<std::string> Command(const std::filesystem::path& wav) const;
    double TrueRate() const { return SampleRate * (1.0 + Ppm * 1e-6); }
    // The signal before the first frame's on-time mark: the lead, and the
    // frame before's tail that leading garbage adds.
    double Lead() const;
    // Where frame i's on-time mark is in the signal, in samples from its first.
    double OnTimeSample(int frame) const { return (frame + Lead()) * TrueRate(); }
    // The frame a decoded frame is, by where its mark lies.
    int FrameIndex(const TAmFrame& frame) const;
    // The text (bits 1..99 as sent) of every second the signal holds whole,
    // from those of the lead on; none for a frame not sent.
    std::map<int, std::string> SentTexts() const;
    // Whether second i lies whole in the signal.
    bool Whole(int frame) const { return frame >= -Lead() && frame < Frames; }
};

// A WAV file's samples as raw 16-bit little-endian frames, with so many
// frames of silence after them (ALSA's file device gives the last block read
// again once its file has ended).
int64_t WriteRaw(const std::filesystem::path& wav, const std::filesystem::path& raw,
                 int64_t silenceFrames);

// ALSA's file device "irigtest" for as long as the object lives: a
// configuration of its own, named by ALSA_CONFIG_PATH, that puts the file
// plugin over the null device, capture reading `input` (raw frames) and
// playback writing `output`. The null device takes and gives samples at once,
// so no test waits for a sound card's pace.
class TAlsaFileDevice {
public:
    static constexpr const char* Name = "irigtest";

    TAlsaFileDevice(const std::filesystem::path& folder, const std::filesystem::path& input,
                    const std::filesystem::path& output);
    ~TAlsaFileDevice();
    TAlsaFileDevice(const TAlsaFileDevice&) = delete;
    TAlsaFileDevice& operator=(const TAlsaFileDevice&) = delete;
};
