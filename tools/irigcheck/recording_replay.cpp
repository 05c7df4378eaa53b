#include "tools/irigcheck/recording_replay.h"

#include "demod/am_demodulator.h"
#include "demod/wav_file.h"
#include "tools/irigcheck/log_input.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

// Blocks of 20 ms: the demodulator takes blocks of any size, and where the
// carrier is first heard is known to a block.
constexpr int BlocksPerSecond = 50;
constexpr double NsPerSecond = 1e9;

} // namespace

TRecordingTally ReplayRecording(const std::filesystem::path& path, int channel,
                                TLogReplay& replay) {
    TWavReader wav(path);
    const TWavFormat format = wav.Format();
    if (channel < 1 || channel > format.Channels) {
        throw std::invalid_argument(path.string() + ": no channel " + std::to_string(channel) +
                                    " (it has " + std::to_string(format.Channels) + ")");
    }
    if (format.SampleRate < TAmDemodulator::MinSampleRate ||
        format.SampleRate > TAmDemodulator::MaxSampleRate) {
        throw std::runtime_error(path.string() + ": " + std::to_string(format.SampleRate) +
                                 " samples a second; 8000 to 192000 are read");
    }
    TRecordingTally tally;
    tally.SampleRate = format.SampleRate;
    tally.Channels = format.Channels;
    tally.Channel = channel;

    TAmDemodulator demodulator({.SampleRate = static_cast<double>(format.SampleRate)});
    replay.BeginRecording(path.string());
    // The samples' own count is the only clock a recording has.
    const auto timeOf = [&format](int64_t sample) {
        return std::llround(static_cast<double>(sample) * NsPerSecond / format.SampleRate);
    };
    // Where the carrier was first heard: a frame's tail before the first
    // frame read is a frame the recording begins inside.
    std::optional<int64_t> carrierFrom;
    bool anyFrame = false;
    const auto take = [&] {
        for (const TAmFrame& frame : demodulator.TakeFrames()) {
            if (!anyFrame) {
                anyFrame = true;
                if (carrierFrom &&
                    (!frame.HasOnTime || static_cast<double>(*carrierFrom) < frame.OnTimeSample)) {
                    ++tally.CutByStart;
                }
            }
            if (frame.State == EAmFrameState::Cut && frame.Fault == EAmFault::EndOfSignal) {
                ++tally.CutByEnd;
                continue;
            }
            // A faulty frame, or one cut inside the recording, is received as
            // a damaged serial frame is: its text fails the shape check.
            replay.ReceivedFrame(frame.Text, frame.OnTimeSample / format.SampleRate);
        }
    };
    std::vector<int16_t> block(static_cast<size_t>(format.SampleRate / BlocksPerSecond));
    int64_t samples = 0;
    for (;;) {
        const size_t got = wav.ReadChannel(channel - 1, block);
        if (got == 0) {
            break;
        }
        demodulator.Feed(std::span<const int16_t>(block.data(), got), timeOf(samples));
        samples += static_cast<int64_t>(got);
        if (!carrierFrom && demodulator.Status().Lock != EAmLock::NoCarrier) {
            carrierFrom = samples;
        }
        take();
    }
    demodulator.Finish();
    take();
    if (!anyFrame && carrierFrom) {
        ++tally.CutByStart;
    }
    replay.EndRecording();

    const TAmSignalStatus status = demodulator.Status();
    tally.Seconds = static_cast<double>(samples) / format.SampleRate;
    tally.Level = status.Level;
    tally.ModulationRatio = status.ModulationRatio;
    tally.SnrDb = status.SnrDb;
    tally.Inverted = status.Inverted;
    tally.SampleRateErrorPpm = status.SampleRateErrorPpm;
    return tally;
}
