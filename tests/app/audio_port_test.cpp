// The sound card as the session's port, on the event loop: a card that goes
// away mid-capture closes the input by a fault, as an unplugged serial
// adapter does, and the card is opened again by the session's retry once it
// is back.

#include "core/audio_port.h"
#include "core/monitor_session.h"
#include "fake_serial_port.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "support/test_settings.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kRate = 48000;

// A card whose descriptor is always ready and that gives silence for a few
// reads, then is unplugged (ENODEV), as a USB card pulled out is.
class TUnpluggedCard final : public IPcmSource {
public:
    explicit TUnpluggedCard(int readsBeforeUnplug) : reads_(readsBeforeUnplug) {}
    ~TUnpluggedCard() override { Close(); }

    TAudioError Open(const TPcmRequest& request, TPcmFormat& format) override {
        fd_ = eventfd(1, EFD_NONBLOCK | EFD_CLOEXEC);
        format = {.SampleRate = request.SampleRate,
                  .Channels = request.Channels,
                  .PeriodFrames = kRate / 50,
                  .BufferFrames = kRate / 2};
        return {};
    }
    void Close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    std::vector<pollfd> PollDescriptors() const override { return {{fd_, POLLIN, 0}}; }
    void Acknowledge() override {}
    TPcmRead Read(std::span<int16_t> out) override {
        TPcmRead read;
        if (reads_-- <= 0) {
            read.Error = {EAudioError::Disconnected, ENODEV};
            return read;
        }
        read.Frames = std::min<int64_t>(kRate / 50, static_cast<int64_t>(out.size()));
        std::fill_n(out.begin(), read.Frames, int16_t{0});
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        read.MonotonicNs = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
        return read;
    }
    TAudioError Restart() override { return {}; }
    TAudioError Resume() override { return {}; }

private:
    int reads_;
    int fd_ = -1;
};

TEST(AudioPort, ACardPulledOutIsAFaultAndIsOpenedAgainOnceBack) {
    TempDir dir;
    std::filesystem::create_directory(dir / "logs");
    WriteTestSettings(dir / "irigmon.ini",
                      {{ESetting::DataDirectory, (dir / "logs").string() + "/"},
                       {ESetting::Input, "Audio"},
                       {ESetting::AudioDevice, "hw:9,0"}});
    int opens = 0;
    TAudioPort card(nullptr, [&] {
        ++opens;
        return std::make_unique<TUnpluggedCard>(5);
    });
    TArrivalTime arrival{1'700'000'000'000'000'000, 1'000'000'000};
    TFakeSerialPort serial;
    TMonitorSession session(
        serial, {}, TSettingsStore(dir / "irigmon.ini"), GetLogTime, {}, [&] { return arrival; },
        &card);
    card.OnFrames = [&](std::span<const TAudioFrame> frames, const TAudioCaptureStatus& status) {
        session.ReceiveAudioFrames(frames, status);
    };
    card.OnClosedByFault = [&](const TPortProblem& problem) {
        session.PortClosedByFault(problem);
    };

    session.ApplySettings();
    ASSERT_EQ(opens, 1);
    ASSERT_EQ(session.Port().State, EPortState::Open);
    EXPECT_EQ(session.Port().Input, EInput::Audio);
    ASSERT_TRUE(WaitUntil([&] { return session.Port().State == EPortState::ClosedByFault; }));
    EXPECT_FALSE(card.Connected());
    EXPECT_EQ(session.Port().Fault.Kind, TPortProblem::EKind::DeviceRemoved);
    EXPECT_TRUE(session.Port().Reconnecting);
    ASSERT_TRUE(session.Audio());
    EXPECT_EQ(session.Audio()->State, ECaptureState::Failed);

    // Not before the retry is due; then opened again, and it says so.
    session.Tick();
    EXPECT_EQ(opens, 1);
    arrival.MonotonicNs += ReconnectIntervalNs;
    session.Tick();
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(session.Port().State, EPortState::Open);
    EXPECT_TRUE(session.Port().Reconnected);
}

} // namespace
