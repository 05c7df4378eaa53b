#include "tools/irigsim/run_am.h"

#include "demod/wav_file.h"
#include "tools/irigsim/alsa_playback.h"
#include "tools/irigsim/am_stream.h"
#include "tools/irigsim/frame_clock.h"
#include "tools/irigsim/stop_request.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

// 20 ms of the card's frames at a time: a sound card's period, and a short
// wait for a stop request.
constexpr double kBlockSeconds = 0.02;
// The first on-time mark is at least this far ahead when the card starts.
constexpr double kMarginSeconds = 0.2;

int Fail(const std::string& error) {
    std::cerr << "irigsim: " << error << '\n';
    return 1;
}

TAmStream MakeStream(const TSimOptions& options, int64_t firstUtc) {
    return TAmStream(options.Control, options.Faults, options.Device, options.Am, firstUtc,
                     options.Frames);
}

std::vector<int16_t> Block(const TAmOptions& am, int64_t frames) {
    return std::vector<int16_t>(static_cast<size_t>(frames * am.Channels));
}

} // namespace

int RunAmFile(const TSimOptions& options) {
    TAmStream stream = MakeStream(options, options.StartUtc.value_or(NowUtcSeconds()));
    try {
        TWavWriter wav(options.AmTarget, options.Am.SampleRate, options.Am.Channels);
        const auto blockFrames = static_cast<int64_t>(kBlockSeconds * options.Am.SampleRate) * 50;
        const int64_t total = stream.FramesToEnd();
        while (stream.FramesMade() < total && !StopRequested()) {
            std::vector<int16_t> block =
                Block(options.Am, std::min(blockFrames, total - stream.FramesMade()));
            stream.Generate(block);
            wav.Write(block);
        }
        // Stopped early, the file still ends as a WAV file: with what was written.
        wav.Close();
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}

int RunAmDevice(const TSimOptions& options) {
    std::string error;
    const std::unique_ptr<TAlsaPlayback> playback =
        TAlsaPlayback::Open(options.AmTarget, options.Am.SampleRate, options.Am.Channels, error);
    if (!playback) {
        return Fail(error);
    }
    // The first frame is due at the first whole second of the system clock
    // that the card can still reach with the signal's lead before it; it
    // carries --start or that second.
    const double lead = AmLeadSeconds(options.Am, options.Faults);
    const double nextSample = static_cast<double>(playback->NextSampleUtcNs()) / 1e9;
    const auto due = static_cast<int64_t>(std::ceil(nextSample + lead + kMarginSeconds));
    TAmStream stream = MakeStream(options, options.StartUtc.value_or(due));
    const auto startNs = due * 1'000'000'000 - std::llround(lead * 1e9);
    EPlayResult played = playback->SilenceUntil(startNs, error);

    const auto blockFrames = static_cast<int64_t>(kBlockSeconds * options.Am.SampleRate);
    const int64_t total = options.Frames ? stream.FramesToEnd() : INT64_MAX;
    while (played == EPlayResult::Played && stream.FramesMade() < total) {
        std::vector<int16_t> block =
            Block(options.Am, std::min(blockFrames, total - stream.FramesMade()));
        stream.Generate(block);
        played = playback->Play(block, error);
    }
    if (played == EPlayResult::Failed) {
        return Fail(error);
    }
    if (played == EPlayResult::Played) {
        playback->Drain();
    }
    return 0;
}
