// The capture on scripted sound cards, which do what ALSA cannot be made to
// do on a machine without one: take samples at the card's own pace against
// the PC's clock, report their pointer a packet at a time, overrun when the
// reader stalls, get suspended, go away, and live through a step of the
// real-time clock. PC - IRIG, the PC's time of each on-time mark minus the
// time its frame carries, comes out as the PC's clock really is off.

#include "audio/audio_capture.h"
#include "support/am_sim.h"
#include "tools/irigsim/am_stream.h"
#include "tools/irigsim/utc_time.h"

#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
// The PC's monotonic clock when the card took the signal's first sample.
constexpr int64_t kCardStartNs = 7'000 * kNsPerSecond;
// The PC's real-time clock runs this far ahead of the IRIG time.
constexpr int64_t kPcAheadNs = 1'234'000;
constexpr double kLeadSeconds = 1.0;
constexpr int kFrames = 8;

struct TCardModel {
    int Rate = 48000;
    double Ppm = 0.0;     // against the PC's clock, which keeps IRIG time
    int PacketFrames = 1; // the pointer moves this many frames at a time
    int FifoFrames = 0;   // between the converter and the buffer
    int64_t BufferFrames = 24000;
};

int64_t FirstUtcNs() {
    return ParseUtcTimestamp(kAmStart).value_or(0) * kNsPerSecond;
}

// A sound card on a PC's clock: sample k is at the converter at
// kCardStartNs + k / TrueRate, and reaches the buffer FifoFrames later.
class TScriptedCard final : public IPcmSource {
public:
    TScriptedCard(const TCardModel& model, std::vector<int16_t> samples)
        : model_(model), samples_(std::move(samples)) {}

    void SetNow(int64_t ns) { now_ = ns; }
    void StepRealtime(int64_t by) { offsetNs_ += by; }
    void Suspend(int64_t untilNs) {
        suspended_ = true;
        resumableNs_ = untilNs;
    }
    void Disconnect() { disconnected_ = true; }
    double TrueRate() const { return model_.Rate * (1.0 + model_.Ppm * 1e-6); }
    // The samples that reached the buffer by now, whole packets only.
    int64_t Buffered() const {
        const auto taken = static_cast<int64_t>(
            std::floor(static_cast<double>(now_ - kCardStartNs) / 1e9 * TrueRate()));
        const int64_t buffered = std::max<int64_t>(0, taken + 1 - model_.FifoFrames);
        return buffered / model_.PacketFrames * model_.PacketFrames;
    }
    int64_t Lost() const { return lost_; }

    TAudioError Open(const TPcmRequest& request, TPcmFormat& format) override {
        format = {.SampleRate = request.SampleRate,
                  .Channels = 1,
                  .PeriodFrames = model_.Rate / 50,
                  .BufferFrames = model_.BufferFrames};
        return {};
    }
    void Close() override { closed_ = true; }
    std::vector<pollfd> PollDescriptors() const override {
        return closed_ ? std::vector<pollfd>{} : std::vector<pollfd>{{0, POLLIN, 0}};
    }
    void Acknowledge() override {}

    TPcmRead Read(std::span<int16_t> out) override {
        TPcmRead read;
        if (disconnected_) {
            read.Error = {EAudioError::Disconnected, ENODEV};
            return read;
        }
        if (suspended_) {
            read.Error = {EAudioError::Suspended, ESTRPIPE};
            return read;
        }
        const int64_t avail = Buffered() - position_;
        if (avail > model_.BufferFrames) {
            read.Error = {EAudioError::Overrun, EPIPE};
            return read;
        }
        const int64_t frames = std::min<int64_t>(avail, static_cast<int64_t>(out.size()));
        if (frames <= 0) {
            return read;
        }
        read.MonotonicNs = now_;
        read.DelayFrames = avail + model_.FifoFrames;
        read.RealtimeOffsetNs = offsetNs_;
        for (int64_t i = 0; i < frames; ++i) {
            const auto at = static_cast<size_t>(position_ + i);
            out[static_cast<size_t>(i)] = at < samples_.size() ? samples_[at] : int16_t{0};
        }
        position_ += frames;
        read.Frames = frames;
        return read;
    }
    // Starting again empties the buffer: what it held and what came since is lost.
    TAudioError Restart() override {
        lost_ += Buffered() - position_;
        position_ = Buffered();
        return {};
    }
    TAudioError Resume() override {
        if (now_ < resumableNs_) {
            return {EAudioError::Suspended, EAGAIN};
        }
        suspended_ = false;
        return Restart();
    }

private:
    TCardModel model_;
    std::vector<int16_t> samples_;
    int64_t now_ = kCardStartNs;
    int64_t position_ = 0; // the next sample the reader gets
    int64_t lost_ = 0;
    // Realtime minus monotonic, so that the marks fall kPcAheadNs after the frames' times.
    int64_t offsetNs_ =
        FirstUtcNs() + kPcAheadNs - kCardStartNs - static_cast<int64_t>(kLeadSeconds * 1e9);
    bool suspended_ = false;
    int64_t resumableNs_ = 0;
    bool disconnected_ = false;
    bool closed_ = false;
};

// The simulator's signal for the card: kFrames frames after a lead of a second.
std::vector<int16_t> Signal(const TCardModel& model) {
    TAmOptions am{.SampleRate = model.Rate,
                  .SnrDb = 20.0,
                  .RateErrorPpm = model.Ppm,
                  .LeadSeconds = kLeadSeconds};
    TAmStream stream(kAmControl, {}, {}, am, FirstUtcNs() / kNsPerSecond, kFrames);
    std::vector<int16_t> samples(static_cast<size_t>(stream.FramesToEnd()));
    stream.Generate(samples);
    return samples;
}

// A capture on a scripted card, and an event loop that wakes it every 20 ms
// or so of the PC's clock.
class TCardRun {
public:
    explicit TCardRun(const TCardModel& model) {
        auto card = std::make_unique<TScriptedCard>(model, Signal(model));
        card_ = card.get();
        capture_ = std::make_unique<TAudioCapture>(
            TAudioCaptureSettings{.Device = "scripted", .SampleRate = model.Rate}, std::move(card));
        EXPECT_FALSE(capture_->Start());
    }

    TScriptedCard& Card() { return *card_; }
    TAudioCapture& Capture() { return *capture_; }

    // Runs the loop until `seconds` after the card's start.
    void RunUntil(double seconds) {
        while (nowNs_ < kCardStartNs + static_cast<int64_t>(seconds * 1e9)) {
            nowNs_ += 20'000'000 + wake_(random_);
            card_->SetNow(nowNs_);
            capture_->OnReady();
            for (TAudioFrame& frame : capture_->TakeFrames()) {
                frames_.push_back(std::move(frame));
            }
        }
    }
    // The loop is busy elsewhere for so long.
    void TStall(double seconds) { nowNs_ += static_cast<int64_t>(seconds * 1e9); }

    // The frames by the second they carry (counted from the first), the good
    // ones with PC - IRIG.
    std::map<int, TAudioFrame> Frames() const {
        std::map<int, TAudioFrame> frames;
        for (const TAudioFrame& frame : frames_) {
            const auto index = static_cast<int>(std::llround(
                static_cast<double>(frame.Frame.OnTimeNs - FirstUtcNs() - kPcAheadNs) / 1e9));
            if (!frames.contains(index) || frame.Frame.State != EAmFrameState::Good) {
                frames[index] = frame;
            }
        }
        return frames;
    }

private:
    TScriptedCard* card_ = nullptr;
    std::unique_ptr<TAudioCapture> capture_;
    int64_t nowNs_ = kCardStartNs;
    std::mt19937_64 random_{11};
    // However late the loop wakes, the card's timestamps stay true.
    std::uniform_int_distribution<int64_t> wake_{0, 4'000'000};
    std::vector<TAudioFrame> frames_;
};

// PC - IRIG of a good frame, in microseconds, against the PC's true offset;
// the frame's text as sent.
void ExpectGood(const std::map<int, TAudioFrame>& frames, int index, double toleranceUs,
                int64_t pcAheadNs = kPcAheadNs) {
    const auto it = frames.find(index);
    ASSERT_NE(it, frames.end()) << "frame " << index << " missing";
    const TAmFrame& frame = it->second.Frame;
    EXPECT_EQ(frame.State, EAmFrameState::Good) << "frame " << index;
    EXPECT_EQ(it->second.Timing, ECaptureTiming::Timestamps);
    const int64_t frameUtcNs = FirstUtcNs() + index * kNsPerSecond;
    const double pcMinusIrigUs = static_cast<double>(frame.OnTimeNs - frameUtcNs) / 1e3;
    EXPECT_NEAR(pcMinusIrigUs, static_cast<double>(pcAheadNs) / 1e3, toleranceUs)
        << "frame " << index;
    const TAmSim sim{.Frames = kFrames, .LeadSeconds = kLeadSeconds};
    const std::string sent = sim.SentTexts().at(index);
    EXPECT_EQ(frame.Text, std::u16string(sent.begin(), sent.end())) << "frame " << index;
}

struct TCardCase {
    const char* Name;
    TCardModel Model;
    double ToleranceUs;
};

// A PCI card reads its pointer to the frame and has a FIFO before the
// buffer; a USB card's pointer moves a millisecond's packet at a time.
const TCardCase kCards[] = {
    {"PciCard", {.Rate = 48000, .Ppm = 150.0, .PacketFrames = 1, .FifoFrames = 37}, 15.0},
    {"UsbCard", {.Rate = 44100, .Ppm = -120.0, .PacketFrames = 44}, 120.0},
    {"UsbCardAt96k", {.Rate = 96000, .Ppm = 40.0, .PacketFrames = 96, .FifoFrames = 12}, 120.0},
};

class AudioCaptureCards : public testing::TestWithParam<TCardCase> {};

TEST_P(AudioCaptureCards, PutEachOnTimeMarkAtItsTimeOnThePcsClock) {
    const TCardCase& c = GetParam();
    TCardRun run(c.Model);
    run.RunUntil(kLeadSeconds + kFrames + 0.5);
    const std::map<int, TAudioFrame> frames = run.Frames();
    for (int index = 1; index < kFrames; ++index) {
        ExpectGood(frames, index, c.ToleranceUs);
    }
    const TAudioCaptureStatus status = run.Capture().Status();
    EXPECT_EQ(status.State, ECaptureState::Capturing);
    EXPECT_FALSE(status.Error);
    EXPECT_EQ(status.Timing, ECaptureTiming::Timestamps);
    EXPECT_EQ(status.TimingJumps, 0);
    EXPECT_EQ(status.Signal.CaptureGaps, 0);
    EXPECT_LT(status.TimestampSpreadUs, 1e6 * c.Model.PacketFrames / c.Model.Rate + 25.0);
    EXPECT_NEAR(status.Signal.SampleRateErrorPpm, c.Model.Ppm, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Cards, AudioCaptureCards, testing::ValuesIn(kCards),
                         [](const testing::TestParamInfo<TCardCase>& info) {
                             return std::string(info.param.Name);
                         });

constexpr TCardModel kUsbCard{.Rate = 48000, .Ppm = 90.0, .PacketFrames = 48};
constexpr double kUsbToleranceUs = 120.0;

// The loop stalls for 0.8 s inside frame 3 with half a second of buffer: the
// capture starts the card again, counts the overrun and the samples it lost,
// frame 3 comes out cut and the frames from 5 on are right again.
TEST(AudioCapture, RecoversFromAnOverrunAndCountsWhatWasLost) {
    TCardRun run(kUsbCard);
    run.RunUntil(kLeadSeconds + 3.3);
    run.TStall(0.8);
    run.RunUntil(kLeadSeconds + kFrames + 0.5);
    const std::map<int, TAudioFrame> frames = run.Frames();
    ExpectGood(frames, 2, kUsbToleranceUs);
    ASSERT_TRUE(frames.contains(3));
    EXPECT_EQ(frames.at(3).Frame.State, EAmFrameState::Cut);
    EXPECT_EQ(frames.at(3).Frame.Fault, EAmFault::CaptureGap);
    for (int index = 5; index < kFrames; ++index) {
        ExpectGood(frames, index, kUsbToleranceUs);
    }
    const TAudioCaptureStatus status = run.Capture().Status();
    EXPECT_EQ(status.State, ECaptureState::Capturing);
    EXPECT_EQ(status.Error, (TAudioError{EAudioError::Overrun, EPIPE}));
    EXPECT_EQ(status.Overruns, 1);
    EXPECT_EQ(status.Signal.CaptureGaps, 1);
    EXPECT_NEAR(static_cast<double>(status.SamplesLost), static_cast<double>(run.Card().Lost()),
                2.0 * kUsbCard.PacketFrames);
}

// The system suspends the card in frame 3 for 1.2 s: the capture waits,
// asking to be called back, resumes it, and the frames go on from 6.
TEST(AudioCapture, WaitsOutASuspendAndResumes) {
    TCardRun run(kUsbCard);
    run.RunUntil(kLeadSeconds + 3.3);
    run.Card().Suspend(kCardStartNs + static_cast<int64_t>((kLeadSeconds + 4.5) * 1e9));
    run.RunUntil(kLeadSeconds + 3.4);
    TAudioCaptureStatus status = run.Capture().Status();
    EXPECT_EQ(status.State, ECaptureState::Suspended);
    EXPECT_EQ(status.Error, (TAudioError{EAudioError::Suspended, ESTRPIPE}));
    EXPECT_EQ(run.Capture().RetryAfterMs(), 250);
    EXPECT_FALSE(run.Capture().PollDescriptors().empty());
    run.RunUntil(kLeadSeconds + kFrames + 0.5);
    status = run.Capture().Status();
    EXPECT_EQ(status.State, ECaptureState::Capturing);
    EXPECT_EQ(run.Capture().RetryAfterMs(), -1);
    EXPECT_EQ(status.Suspends, 1);
    const std::map<int, TAudioFrame> frames = run.Frames();
    ExpectGood(frames, 2, kUsbToleranceUs);
    EXPECT_NE(frames.at(3).Frame.State, EAmFrameState::Good);
    for (int index = 6; index < kFrames; ++index) {
        ExpectGood(frames, index, kUsbToleranceUs);
    }
}

// The card goes away in frame 3: the capture fails with the reason, the
// frame it was reading comes out cut, and nothing is watched any more.
TEST(AudioCapture, FailsWhenTheCardGoesAway) {
    TCardRun run(kUsbCard);
    run.RunUntil(kLeadSeconds + 3.5);
    run.Card().Disconnect();
    run.RunUntil(kLeadSeconds + 3.6);
    const TAudioCaptureStatus status = run.Capture().Status();
    EXPECT_EQ(status.State, ECaptureState::Failed);
    EXPECT_EQ(status.Error, (TAudioError{EAudioError::Disconnected, ENODEV}));
    EXPECT_TRUE(run.Capture().PollDescriptors().empty());
    const std::map<int, TAudioFrame> frames = run.Frames();
    ExpectGood(frames, 2, kUsbToleranceUs);
    ASSERT_TRUE(frames.contains(3));
    EXPECT_EQ(frames.at(3).Frame.State, EAmFrameState::Cut);
    EXPECT_EQ(frames.at(3).Frame.Fault, EAmFault::EndOfSignal);
}

// The PC's clock is stepped 2 s forward in frame 3: PC - IRIG steps with it
// from the next mark on, and the demodulator, on the monotonic clock, reads on
// without a gap.
TEST(AudioCapture, FollowsAStepOfThePcsClockWithoutAGap) {
    TCardRun run(kUsbCard);
    run.RunUntil(kLeadSeconds + 3.5);
    run.Card().StepRealtime(2 * kNsPerSecond);
    run.RunUntil(kLeadSeconds + kFrames + 0.5);
    std::map<int, TAudioFrame> frames = run.Frames();
    for (int index = 1; index <= 3; ++index) {
        ExpectGood(frames, index, kUsbToleranceUs);
    }
    // Frames 4 to 7 now carry times 2 s behind the PC's clock: they show up
    // as seconds 6 to 9.
    for (int index = 4; index < kFrames; ++index) {
        ASSERT_TRUE(frames.contains(index + 2)) << index;
        frames[index] = frames[index + 2];
        ExpectGood(frames, index, kUsbToleranceUs, kPcAheadNs + 2 * kNsPerSecond);
    }
    EXPECT_EQ(run.Capture().Status().Signal.CaptureGaps, 0);
    EXPECT_EQ(run.Capture().Status().TimingJumps, 0);
}

} // namespace
