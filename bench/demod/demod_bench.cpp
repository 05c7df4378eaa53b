// Accuracy and cost of the AM IRIG-B demodulator. For each sample rate and
// SNR it demodulates a minute of the simulator's AM signal (16-bit, the card
// 120 ppm fast, the capture starting mid-frame) and prints the on-time mark's
// error against the truth the simulator knows: mean, standard deviation and
// worst case in microseconds (goals: a deviation of at most 5 us at 48 kHz
// and 20 dB, at most 20 us at 8 kHz). Then the decoding speed as a multiple
// of real time, in blocks of 10 ms as a capture delivers them (goal: at least
// 1,000 times, which is at most 0.1 % of a core at real time). Speeds are
// processor time of this thread, the best of three runs, as the machine is
// shared.

#include "demod/am_demodulator.h"
#include "tools/irigsim/am_signal.h"
#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/utc_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int64_t FirstUtc = 1'798'761'600 - 1800; // half an hour before 2027
constexpr int64_t NsPerSecond = 1'000'000'000;
constexpr int Frames = 61;
constexpr double RateErrorPpm = 120.0;
constexpr double StartSeconds = 0.37;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::string> FrameTexts() {
    const TControlFields control{.OffsetHours = 5, .TimeQuality = 2, .ContinuousTimeQuality = 1};
    std::vector<std::string> texts;
    for (int i = 0; i < Frames; ++i) {
        texts.push_back(EncodeFrame(UtcTimeFromSeconds(FirstUtc + i), control));
    }
    return texts;
}

struct TCapture {
    std::vector<int16_t> samples;
    std::vector<int64_t> blockStarts; // 10 ms blocks
    std::vector<int64_t> blockNs;
    double seconds = 0.0;
};

TCapture Capture(const std::vector<std::string>& texts, double rate, double snrDb) {
    TAmSignalSettings settings;
    settings.SampleRate = rate;
    settings.RateErrorPpm = RateErrorPpm;
    settings.StartSeconds = StartSeconds;
    settings.SnrDb = snrDb;
    settings.NoiseSeed = static_cast<uint64_t>(rate) * 100 + static_cast<uint64_t>(snrDb);
    TAmSignal signal(texts, settings);
    TCapture capture;
    const std::vector<double> clean =
        signal.Next(static_cast<size_t>(signal.SamplesToEnd() + static_cast<int64_t>(rate / 10)));
    capture.samples = ToPcm16(clean);
    const auto block = static_cast<int64_t>(rate / 100);
    for (int64_t at = 0; at < static_cast<int64_t>(capture.samples.size()); at += block) {
        capture.blockStarts.push_back(at);
        const double seconds = signal.SignalSeconds(static_cast<double>(at));
        capture.blockNs.push_back(FirstUtc * NsPerSecond + std::llround(seconds * 1e9));
    }
    capture.seconds = static_cast<double>(capture.samples.size()) / signal.TrueRate();
    return capture;
}

// Feeds the whole capture; the frames it gave.
std::vector<TAmFrame> Demodulate(const TCapture& capture, double rate, TAmSignalStatus* status) {
    TAmDemodulator demodulator({.SampleRate = rate});
    std::vector<TAmFrame> frames;
    for (size_t b = 0; b < capture.blockStarts.size(); ++b) {
        const auto first = static_cast<size_t>(capture.blockStarts[b]);
        const size_t end = b + 1 < capture.blockStarts.size()
                               ? static_cast<size_t>(capture.blockStarts[b + 1])
                               : capture.samples.size();
        demodulator.Feed(std::span(capture.samples).subspan(first, end - first),
                         capture.blockNs[b]);
        for (TAmFrame& frame : demodulator.TakeFrames()) {
            frames.push_back(std::move(frame));
        }
    }
    if (status != nullptr) {
        *status = demodulator.Status();
    }
    return frames;
}

struct TErrorStats {
    double Mean = 0.0;
    double Sd = 0.0;
    double Worst = 0.0;
};

TErrorStats Stats(const std::vector<double>& errors) {
    TErrorStats stats;
    if (errors.empty()) {
        return stats;
    }
    for (const double e : errors) {
        stats.Mean += e / static_cast<double>(errors.size());
        stats.Worst = std::max(stats.Worst, std::abs(e));
    }
    if (errors.size() > 1) {
        double squares = 0.0;
        for (const double e : errors) {
            squares += (e - stats.Mean) * (e - stats.Mean);
        }
        stats.Sd = std::sqrt(squares / static_cast<double>(errors.size() - 1));
    }
    return stats;
}

// The on-time marks' errors of the good frames whose text is right; counts
// the good frames with a wrong one.
std::vector<double> ErrorsUs(const std::vector<TAmFrame>& frames,
                             const std::vector<std::string>& texts, int& wrong) {
    std::vector<double> errors;
    wrong = 0;
    for (const TAmFrame& frame : frames) {
        if (frame.State != EAmFrameState::Good) {
            continue;
        }
        const int64_t sinceFirst = frame.OnTimeNs - FirstUtc * NsPerSecond;
        const auto index =
            static_cast<int>(std::llround(static_cast<double>(sinceFirst) / NsPerSecond));
        const std::string sent =
            index >= 0 && index < Frames ? texts[static_cast<size_t>(index)] : std::string();
        if (frame.Text != std::u16string(sent.begin(), sent.end())) {
            ++wrong;
            continue;
        }
        errors.push_back(static_cast<double>(sinceFirst - index * NsPerSecond) / 1e3);
    }
    return errors;
}

// The standard deviation at 48 kHz and at 8 kHz, both at 20 dB, for the goals.
struct TGoalFigures {
    double Sd48k = 0.0;
    double Sd8k = 0.0;
};

TGoalFigures Accuracy(const std::vector<std::string>& texts) {
    std::printf("On-time mark error (us) against the simulator's truth: %d frames a run,\n"
                "card %+.0f ppm, 16-bit, SNR = mark carrier power over white noise power\n"
                "across the band.\n",
                Frames, RateErrorPpm);
    std::printf("%8s %5s %6s %6s %8s %8s %8s %9s %7s\n", "rate", "SNR", "good", "wrong", "mean",
                "sd", "worst", "ppm seen", "ratio");
    TGoalFigures goals;
    for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        for (const double snr : {40.0, 20.0, 10.0}) {
            const TCapture capture = Capture(texts, rate, snr);
            TAmSignalStatus status;
            const std::vector<TAmFrame> frames = Demodulate(capture, rate, &status);
            int wrong = 0;
            const std::vector<double> errors = ErrorsUs(frames, texts, wrong);
            const TErrorStats stats = Stats(errors);
            std::printf("%8.0f %5.0f %3zu/%-2d %6d %8.3f %8.3f %8.3f %9.2f %7.2f\n", rate, snr,
                        errors.size(), Frames - 1, wrong, stats.Mean, stats.Sd, stats.Worst,
                        status.SampleRateErrorPpm, status.ModulationRatio);
            if (snr == 20.0 && rate == 48000.0) {
                goals.Sd48k = stats.Sd;
            }
            if (snr == 20.0 && rate == 8000.0) {
                goals.Sd8k = stats.Sd;
            }
        }
    }
    return goals;
}

// The slowest rate's multiple of real time.
double Speed(const std::vector<std::string>& texts) {
    std::printf("\nSpeed at 20 dB, 10 ms blocks (processor time, best of 3)\n");
    std::printf("%8s %14s %16s\n", "rate", "x real time", "% core at 1x");
    double slowest = 1e30;
    for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        const TCapture capture = Capture(texts, rate, 20.0);
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            const double start = ThreadCpuSeconds();
            const std::vector<TAmFrame> frames = Demodulate(capture, rate, nullptr);
            best = std::min(best, ThreadCpuSeconds() - start);
            if (frames.empty()) {
                std::printf("no frames at %.0f Hz\n", rate);
            }
        }
        const double times = capture.seconds / best;
        std::printf("%8.0f %14.0f %15.4f%%\n", rate, times, 100.0 / times);
        slowest = std::min(slowest, times);
    }
    return slowest;
}

} // namespace

int main() {
    const std::vector<std::string> texts = FrameTexts();
    const TGoalFigures goals = Accuracy(texts);
    const double slowest = Speed(texts);
    const auto met = [](bool yes) {
        return yes ? "met" : "NOT MET";
    };
    std::printf("\nGoals: sd at 48 kHz, 20 dB %.3f us (<= 5: %s); sd at 8 kHz, 20 dB %.3f us "
                "(<= 20: %s);\nslowest %.0fx real time (>= 1000: %s), %.4f%% of a core at real "
                "time (<= 1: %s)\n",
                goals.Sd48k, met(goals.Sd48k <= 5.0), goals.Sd8k, met(goals.Sd8k <= 20.0), slowest,
                met(slowest >= 1000.0), 100.0 / slowest, met(100.0 / slowest <= 1.0));
    return 0;
}
