/*
 * Turns a run's settings into 16-bit samples, skips those marked lost and feeds the rest to a
 * demodulator in blocks, then collects its frames and status. Each block's time comes from the
 * index of its first sample, not from a count of what was fed, so a loss shows as a jump between
 * blocks. The helpers measure a decoded mark against the same FirstFrameNs grid that stamps the
 * blocks.
 */
#include "am_run.h"

#include "support/test_frames.h"
#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/utc_time.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace {

constexpr double NsPerSecond = 1e9;

} // namespace

std::vector<std::string> EncodedFrames(int count) {
    const TControlFields control{.OffsetHours = 5, .TimeQuality = 2, .ContinuousTimeQuality = 1};
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(EncodeFrame(UtcTimeFromSeconds(FirstFrameUtc + i), control));
    }
    return texts;
}

TAmRunResult RunAm(const TAmRun& run) {
    TAmRunResult result;
    result.Sent = run.Texts.empty() ? EncodedFrames(run.Frames) : run.Texts;
    TAmSignal signal(result.Sent, run.Signal);
    const double trueRate = signal.TrueRate();
    auto total = signal.SamplesToEnd() + static_cast<int64_t>(run.TailSeconds * trueRate);
    // The end is in signal time, so the start is taken off: 0.25 s to 3.5 s makes 3.25 s of
    // samples. The tail no longer counts.
    if (run.EndSeconds) {
        total = static_cast<int64_t>((*run.EndSeconds - run.Signal.StartSeconds) * trueRate);
    }
    const std::vector<int16_t> pcm = ToPcm16(signal.Next(static_cast<size_t>(total)));

    const auto lost = [&](int64_t sample) {
        const double seconds = signal.SignalSeconds(static_cast<double>(sample));
        return std::any_of(run.Lost.begin(), run.Lost.end(), [&](const TLostSamples& l) {
            return seconds >= l.AtSeconds && seconds < l.AtSeconds + l.DurationSeconds;
        });
    };
    TAmDemodulator demodulator({.SampleRate = run.Signal.SampleRate});
    const size_t block = run.BlockSamples == 0 ? pcm.size() : run.BlockSamples;
    size_t at = 0;
    while (at < pcm.size()) {
        if (lost(static_cast<int64_t>(at))) {
            ++at;
            continue;
        }
        size_t end = std::min(pcm.size(), at + block);
        // A block stops short of the first lost sample, so one capture time holds for all of it.
        // The sample at `at` is not lost, so the block has at least one sample.
        for (size_t i = at; i < end; ++i) {
            if (lost(static_cast<int64_t>(i))) {
                end = i;
            }
        }
        const double seconds = signal.SignalSeconds(static_cast<double>(at));
        demodulator.Feed(std::span(pcm).subspan(at, end - at),
                         FirstFrameNs + std::llround(seconds * NsPerSecond));
        at = end;
    }
    if (run.Finish) {
        demodulator.Finish();
    }
    result.Frames = demodulator.TakeFrames();
    result.Status = demodulator.Status();
    return result;
}

int FrameIndexOf(const TAmFrame& frame) {
    // Subtract as integers first: doubles near 1.7e18 ns are 256 ns apart.
    return static_cast<int>(
        std::llround(static_cast<double>(frame.OnTimeNs - FirstFrameNs) / NsPerSecond));
}

double OnTimeErrorUs(const TAmFrame& frame) {
    const int64_t due = FirstFrameNs + static_cast<int64_t>(FrameIndexOf(frame)) * 1'000'000'000;
    return static_cast<double>(frame.OnTimeNs - due) / 1e3;
}
