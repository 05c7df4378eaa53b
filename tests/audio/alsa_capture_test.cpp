// The capture through ALSA itself: the simulator's AM signal, written by
// irigsim --am, served by ALSA's file device and read by the real capture
// code, across sample rates, noise, sound card rate errors, modulation
// ratios, polarities and channels: every frame comes out with exactly the
// text keyed, its on-time mark where the simulator put it and its time where
// the device's timestamps put it; dropouts and a start inside a frame are
// flagged, never decoded as good frames. And the errors of a device that is
// not there, or has no such channel.

#include "audio/audio_capture.h"
#include "support/am_sim.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Silence behind the signal: more than the blocks the capture reads at once.
constexpr double kSilenceSeconds = 1.5;

int64_t RealtimeNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct TCaptureRun {
    std::vector<TAudioFrame> Frames;
    TAudioCaptureStatus Status;
    // The signal as last measured while frames were read: the silence behind
    // it loses the carrier, and what was measured with it.
    TAmSignalStatus Signal;
    int64_t StartNs = 0;  // the first sample's time, as the capture has it
    int64_t BeforeNs = 0; // the real-time clock before the start
    int64_t AfterNs = 0;  // and after the first read
};

// Captures on an event loop until `frames` of the device are read.
TCaptureRun Capture(const TAudioCaptureSettings& settings, int64_t frames) {
    TCaptureRun run;
    TAudioCapture capture(settings);
    run.BeforeNs = RealtimeNs();
    capture.Start();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (capture.Status().State == ECaptureState::Capturing &&
           capture.Status().SamplesRead < frames && std::chrono::steady_clock::now() < limit) {
        std::vector<pollfd> descriptors = capture.PollDescriptors();
        poll(descriptors.data(), descriptors.size(), 1000);
        capture.OnReady();
        if (const TAmSignalStatus signal = capture.Status().Signal;
            signal.Lock == EAmLock::Frames) {
            run.Signal = signal;
        }
        if (run.AfterNs == 0) {
            run.AfterNs = RealtimeNs();
        }
    }
    run.StartNs = capture.SampleTimeNs(0);
    capture.Stop();
    run.Frames = capture.TakeFrames();
    run.Status = capture.Status();
    return run;
}

struct TCapturedSim {
    TCaptureRun Run;
    std::map<int, std::string> Sent;
};

// irigsim --am, its samples through the file device into the capture.
TCapturedSim CaptureSim(const TAmSim& sim, int channels = 1, int channel = 0) {
    TempDir dir;
    const ChildResult made = RunToEnd(sim.Command(dir / "signal.wav"));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const auto silence = static_cast<int64_t>(kSilenceSeconds * sim.SampleRate);
    const int64_t frames = WriteRaw(dir / "signal.wav", dir / "signal.raw", silence);
    const TAlsaFileDevice device(dir.path(), dir / "signal.raw", dir / "captured.raw");
    TAudioCaptureSettings settings{.Device = TAlsaFileDevice::Name,
                                   .SampleRate = sim.SampleRate,
                                   .Channels = channels,
                                   .Channel = channel};
    return {Capture(settings, frames), sim.SentTexts()};
}

// Every good frame carries the text sent in its second, its mark where the
// simulator put it and its time where the capture's timing puts that sample;
// a second the signal does not hold whole never comes out good. The frames
// by index.
std::map<int, TAudioFrame> CheckFrames(const TAmSim& sim, const TCapturedSim& captured,
                                       double toleranceUs) {
    const TCaptureRun& run = captured.Run;
    // The device gives its samples at once: the capture counts them from its
    // first reading, taken between the start and the first read, which put
    // the sample before the first at the converter then.
    EXPECT_EQ(run.Status.Timing, ECaptureTiming::SampleCount);
    EXPECT_GE(run.StartNs, run.BeforeNs);
    EXPECT_LE(run.StartNs, run.AfterNs + std::llround(1e9 / sim.SampleRate));
    // The demodulator times a sample from the start of its block (half a
    // second before it at most) at the card's rate it measured from the marks,
    // not the nominal one: off by the rate error, and by as much as two marks
    // a second apart can be off.
    const double rateErrorPpm = std::abs(sim.Ppm) + 2.0 * toleranceUs;
    const double timeToleranceNs = 1e3 + rateErrorPpm * 1e-6 * 0.5e9;
    std::map<int, TAudioFrame> frames;
    for (const TAudioFrame& captured_ : run.Frames) {
        const TAmFrame& frame = captured_.Frame;
        const int index = sim.FrameIndex(frame);
        EXPECT_TRUE(frame.HasOnTime) << index;
        EXPECT_EQ(captured_.Timing, ECaptureTiming::SampleCount);
        if (frame.State == EAmFrameState::Good) {
            EXPECT_TRUE(sim.Whole(index)) << "frame " << index << " decoded though cut";
            const auto sent = captured.Sent.find(index);
            if (sent == captured.Sent.end()) {
                ADD_FAILURE() << "frame " << index << " was not sent";
                continue;
            }
            EXPECT_EQ(frame.Text, std::u16string(sent->second.begin(), sent->second.end()))
                << "frame " << index;
            const double offUs =
                (frame.OnTimeSample - sim.OnTimeSample(index)) / sim.TrueRate() * 1e6;
            EXPECT_LE(std::abs(offUs), toleranceUs) << "frame " << index;
            const double dueNs =
                static_cast<double>(run.StartNs) + frame.OnTimeSample * 1e9 / sim.SampleRate;
            EXPECT_NEAR(static_cast<double>(frame.OnTimeNs), dueNs, timeToleranceNs)
                << "frame " << index;
        }
        EXPECT_FALSE(frames.contains(index) && frames[index].Frame.State == EAmFrameState::Good)
            << "frame " << index << " twice";
        if (!frames.contains(index) || frame.State != EAmFrameState::Good) {
            frames[index] = captured_;
        }
    }
    return frames;
}

void ExpectGood(const std::map<int, TAudioFrame>& frames, std::initializer_list<int> indices) {
    for (const int index : indices) {
        const auto it = frames.find(index);
        ASSERT_NE(it, frames.end()) << "frame " << index << " missing";
        EXPECT_EQ(it->second.Frame.State, EAmFrameState::Good) << "frame " << index;
    }
}

struct TSignalCase {
    const char* Name;
    int Rate;
    std::optional<double> SnrDb;
    double Ppm = 0.0;
    double Ratio = 10.0 / 3.0;
    bool Inverted = false;
    int Channels = 1;
    int Channel = 0;
    double ToleranceUs = 10.0;
};

// clang-format off
const TSignalCase kSignals[] = {
    {"Rate8k", 8000, 20.0, 0, 10.0 / 3.0, false, 1, 0, 25.0},
    {"Rate44k1", 44100, 20.0},
    {"Rate48k", 48000, 20.0},
    {"Rate96k", 96000, 20.0},
    {"Snr40", 48000, 40.0},
    {"Snr10", 48000, 10.0},
    {"Snr10Rate8k", 8000, 10.0, 0, 10.0 / 3.0, false, 1, 0, 25.0},
    {"Fast200ppm", 48000, 20.0, 200.0},
    {"Slow200ppm", 44100, 20.0, -200.0},
    {"Ratio3", 48000, 20.0, 0, 3.0},
    {"Ratio6", 48000, 20.0, 0, 6.0},
    {"Inverted", 48000, 20.0, 0, 10.0 / 3.0, true},
    {"InvertedRatio6Slow", 96000, 10.0, -150.0, 6.0, true},
    {"SecondOfTwoChannels", 48000, 20.0, 80.0, 10.0 / 3.0, false, 2, 1},
};
// clang-format on

class AlsaCapture : public testing::TestWithParam<TSignalCase> {};

TEST_P(AlsaCapture, GivesEveryFrameAsKeyedWithItsOnTimeMark) {
    const TSignalCase& c = GetParam();
    TAmSim sim{.SampleRate = c.Rate, .Ppm = c.Ppm};
    sim.Options = {"--ratio", std::to_string(c.Ratio), "--seed", std::to_string(c.Rate + 3)};
    if (c.SnrDb) {
        sim.Options.insert(sim.Options.end(), {"--snr", std::to_string(*c.SnrDb)});
    }
    if (c.Inverted) {
        sim.Options.push_back("--inverted");
    }
    if (c.Channels > 1) {
        sim.Options.insert(sim.Options.end(), {"--channels", std::to_string(c.Channels),
                                               "--channel", std::to_string(c.Channel)});
    }
    const TCapturedSim captured = CaptureSim(sim, c.Channels, c.Channel);
    const TAudioCaptureStatus& status = captured.Run.Status;
    EXPECT_EQ(status.State, ECaptureState::Closed);
    EXPECT_FALSE(status.Error);
    EXPECT_EQ(status.Format.SampleRate, c.Rate);
    EXPECT_EQ(status.Format.Channels, c.Channels);
    EXPECT_EQ(status.Overruns, 0);
    EXPECT_EQ(status.TimingJumps, 0);
    EXPECT_EQ(status.SamplesLost, 0);

    const std::map<int, TAudioFrame> frames = CheckFrames(sim, captured, c.ToleranceUs);
    ExpectGood(frames, {0, 1, 2});
    EXPECT_EQ(status.Signal.FaultyFrames, 0);
    const TAmSignalStatus& signal = captured.Run.Signal;
    EXPECT_NEAR(signal.SampleRateErrorPpm, c.Ppm, 5.0);
    EXPECT_NEAR(signal.ModulationRatio, c.Ratio, 0.1 * c.Ratio);
    EXPECT_EQ(signal.Inverted, c.Inverted);
}

INSTANTIATE_TEST_SUITE_P(Signals, AlsaCapture, testing::ValuesIn(kSignals),
                         [](const testing::TestParamInfo<TSignalCase>& info) {
                             return std::string(info.param.Name);
                         });

// Four carrier cycles missing in marker P4 of frame 1: that frame is faulty
// at bit 49, the ones around it are good.
TEST(AlsaCaptureFaults, FlagsADropoutOfAFewCarrierCycles) {
    TAmSim sim{.SampleRate = 44100};
    sim.Options = {"--snr", "20", "--ppm", "-90", "--dropout", "4@1.492"};
    sim.Ppm = -90.0;
    const TCapturedSim captured = CaptureSim(sim);
    const std::map<int, TAudioFrame> frames = CheckFrames(sim, captured, 10.0);
    ASSERT_TRUE(frames.contains(1));
    EXPECT_EQ(frames.at(1).Frame.State, EAmFrameState::Faulty);
    EXPECT_EQ(frames.at(1).Frame.Fault, EAmFault::Unreadable);
    EXPECT_EQ(frames.at(1).Frame.FaultBit, 49);
    ExpectGood(frames, {0, 2});
    EXPECT_EQ(captured.Run.Status.Signal.FaultyFrames, 1);
}

// The signal begins 0.37 s before the end of frame -2: that frame is never
// good, the frames from 0 on are.
TEST(AlsaCaptureFaults, NeverTakesAFrameItJoinedMidwayForAGoodOne) {
    TAmSim sim{.LeadSeconds = 1.37, .SampleRate = 48000};
    sim.Options = {"--snr", "20"};
    const TCapturedSim captured = CaptureSim(sim);
    const std::map<int, TAudioFrame> frames = CheckFrames(sim, captured, 10.0);
    ExpectGood(frames, {0, 1, 2});
    EXPECT_FALSE(frames.contains(-2) && frames.at(-2).Frame.State == EAmFrameState::Good);
}

struct TErrorCase {
    const char* Name;
    const char* Device;
    int Channels;
    int Channel;
    TAudioError Error;
};

const TErrorCase kErrors[] = {
    {"NoSuchDevice", "irigtest_missing", 1, 0, {EAudioError::NoDevice, ENOENT}},
    {"NoSuchChannel", TAlsaFileDevice::Name, 1, 1, {EAudioError::Unsupported, EINVAL}},
};

class AlsaCaptureErrors : public testing::TestWithParam<TErrorCase> {};

TEST_P(AlsaCaptureErrors, AreReportedAsData) {
    const TErrorCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "none.raw", "");
    const TAlsaFileDevice device(dir.path(), dir / "none.raw", dir / "captured.raw");
    TAudioCapture capture(
        {.Device = c.Device, .SampleRate = 48000, .Channels = c.Channels, .Channel = c.Channel});
    EXPECT_EQ(capture.Start(), c.Error);
    const TAudioCaptureStatus status = capture.Status();
    EXPECT_EQ(status.State, ECaptureState::Failed);
    EXPECT_EQ(status.Error, c.Error);
    EXPECT_TRUE(capture.PollDescriptors().empty());
    capture.OnReady();
    EXPECT_EQ(capture.Status().SamplesRead, 0);
    EXPECT_TRUE(capture.TakeFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(Errors, AlsaCaptureErrors, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<TErrorCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
