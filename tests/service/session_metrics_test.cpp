// The metrics snapshot of a real session fed the simulator's frames.

#include "app/fake_serial_port.h"
#include "common/text.h"
#include "metrics/session_metrics.h"
#include "support/temp_dir.h"
#include "support/test_frames.h"
#include "support/test_settings.h"
#include "tools/irigsim/irig_encoder.h"
#include "tools/irigsim/utc_time.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t Ms = 1'000'000;
constexpr int64_t Second = 1'000'000'000;

// A session on a fake serial port, stamped by the arrival field: a test sets that field first and
// then hands over bytes, so it chooses both clock readings of each arrival.
class SessionMetrics : public ::testing::Test {
protected:
    // The folder and the settings file must be there before ApplySettings, after which the session
    // carries the labels the first test expects. The quotes inside Location check that a label
    // comes through unescaped.
    void SetUp() override {
        std::filesystem::create_directory(dir / "logs");
        WriteTestSettings(dir / "irigmon.ini",
                          {{ESetting::ComPort, "ttyUSB3"},
                           {ESetting::DataDirectory, (dir / "logs").string() + "/"},
                           {ESetting::Location, "Sub \"A\""},
                           {ESetting::DeviceName, "GPS1"},
                           {ESetting::Company, "Grid"}});
        session.ApplySettings();
    }

    // Sends `seconds` seconds of the device, each frame handed over
    // `lateMs(i)` after its own second.
    void Play(int seconds, const TControlFields& control, const TDeviceFaults& faults,
              int64_t (*lateMs)(int)) {
        TDeviceStream device(control, {}, faults);
        for (int i = 0; i < seconds; ++i) {
            const TSentFrame frame = device.Next(FirstFrameUtc + i);
            // Real time is the frame's own second plus the lateness. Monotonic time runs beside it
            // from 1000 s, so frame 2 at 10 ms late gets 1002.010 s. The different origins show up
            // any mix-up of the two clocks.
            const int64_t at = (FirstFrameUtc + i) * Second + lateMs(i) * Ms;
            arrival = {at, at - FirstFrameUtc * Second + 1000 * Second};
            session.ReceiveBytes(frame.Bytes);
        }
    }

    // The order matters: session is built from the members above it, and members are destroyed in
    // reverse, so it goes before the port, the arrival time and the folder.
    TempDir dir;
    TFakeSerialPort port;
    TArrivalTime arrival{};
    TMonitorSession session{port, {}, TSettingsStore(dir / "irigmon.ini"), GetLogTime, {}, [this] {
                                return arrival;
                            }};
};

TEST_F(SessionMetrics, BeforeTheFirstFrame) {
    const TMetricsLabels labels = MetricsLabelsOf(session);
    EXPECT_EQ(labels, (TMetricsLabels{"ttyUSB3", "Sub \"A\"", "GPS1", "Grid"}));
    // Now is 70 s and the watch began at 40 s. With no frame yet the age is 70 - 40 = 30 s, so a
    // line that stays silent from the start still grows old.
    const TMetricsSnapshot snapshot = MetricsSnapshotOf(session, labels, 70 * Second, 40 * Second);
    EXPECT_TRUE(snapshot.PortOpen) << "going online at start-up by default";
    EXPECT_EQ(snapshot.Frames, 0u);
    EXPECT_EQ(snapshot.LastFrameAgeSeconds, 30.0) << "counted from when the watch began";
    EXPECT_FALSE(snapshot.LastFrameTimestampSeconds);
    EXPECT_FALSE(snapshot.Tfom);
    EXPECT_FALSE(snapshot.Ctq);
    EXPECT_FALSE(snapshot.PcMinusIrigSeconds);
    EXPECT_FALSE(snapshot.PcMinusIrigJitterSeconds);
    EXPECT_FALSE(snapshot.PcMinusIrigMadSeconds);
    EXPECT_EQ(snapshot.PcMinusIrigFrames, 0u);
    EXPECT_FALSE(snapshot.OffsetSignSeen);

    session.Stop();
    EXPECT_FALSE(MetricsSnapshotOf(session, labels, 70 * Second, 40 * Second).PortOpen);
}

TEST_F(SessionMetrics, FramesQualityAgeAndPcMinusIrig) {
    // Even frames come 10 ms late, odd ones 12 ms. Without frame 0 the lateness is 12, 10, 12 ms:
    // a mean of 11.33 ms and a deviation of 0.94 ms, within the bounds below.
    Play(4, {.TimeQuality = 6, .ContinuousTimeQuality = 2}, {},
         [](int i) -> int64_t { return i % 2 == 0 ? 10 : 12; });
    const int64_t lastArrival = arrival.MonotonicNs;
    // Taken 2.5 s after the last arrival on the monotonic clock. The watch's start of 0 no longer
    // counts once a frame has come.
    const TMetricsSnapshot snapshot =
        MetricsSnapshotOf(session, MetricsLabelsOf(session), lastArrival + 2500 * Ms, 0);
    EXPECT_EQ(snapshot.Frames, 4u);
    EXPECT_EQ(snapshot.MissingFrames, 0u);
    EXPECT_EQ(snapshot.CheckFailures, (std::array<uint64_t, HealthCheckCount>{}));
    EXPECT_EQ(snapshot.Tfom, 6);
    EXPECT_EQ(snapshot.Ctq, 2);
    EXPECT_EQ(snapshot.LastFrameAgeSeconds, 2.5);
    EXPECT_EQ(snapshot.LastFrameTimestampSeconds, static_cast<double>(arrival.RealtimeNs) / 1e9);
    ASSERT_TRUE(snapshot.PcMinusIrigSeconds);
    EXPECT_GT(*snapshot.PcMinusIrigSeconds, 0.0095);
    EXPECT_LT(*snapshot.PcMinusIrigSeconds, 0.0125);
    ASSERT_TRUE(snapshot.PcMinusIrigJitterSeconds);
    EXPECT_GT(*snapshot.PcMinusIrigJitterSeconds, 0.0005);
    EXPECT_LT(*snapshot.PcMinusIrigJitterSeconds, 0.0015);
    // The first frame after the opening is left out.
    EXPECT_EQ(snapshot.PcMinusIrigFrames, 3u);
    EXPECT_TRUE(snapshot.PcMinusIrigMadSeconds);
    EXPECT_FALSE(snapshot.OffsetSignSeen) << "the frames carry no offset";
    EXPECT_EQ(snapshot.LogBacklogLines, 0u);
}

// A first frame that waited in the line and one a stall held back would each
// draw the mean and the jitter far off: only trusted arrivals count.
TEST_F(SessionMetrics, PcMinusIrigRestsOnTrustedArrivalsOnly) {
    TControlFields control;
    control.OffsetNegative = true;
    control.OffsetHours = 5;
    // Frame 0 is 573 ms late and frame 5 is 900 ms late. Both stay below a second, so arrivals
    // keep their order: frame 5 at 5.900 s, frame 6 at 6.010 s.
    Play(8, control, {.LocalTime = {.Enabled = true}}, [](int i) -> int64_t {
        return i == 0 ? 573 : i == 5 ? 900 : i % 2 == 0 ? 10 : 12;
    });
    const TMetricsSnapshot snapshot =
        MetricsSnapshotOf(session, MetricsLabelsOf(session), arrival.MonotonicNs, 0);
    // Eight frames less 0 and 5 leave 12, 10, 12, 10, 10, 12 ms. The mean is 11 ms and each value
    // lies 1 ms from it, so jitter and median deviation are both 1 ms. Counting frame 5 would lift
    // the mean to 138 ms.
    EXPECT_EQ(snapshot.PcMinusIrigFrames, 6u);
    ASSERT_TRUE(snapshot.PcMinusIrigSeconds);
    EXPECT_DOUBLE_EQ(*snapshot.PcMinusIrigSeconds, 0.011);
    ASSERT_TRUE(snapshot.PcMinusIrigJitterSeconds);
    EXPECT_DOUBLE_EQ(*snapshot.PcMinusIrigJitterSeconds, 0.001);
    ASSERT_TRUE(snapshot.PcMinusIrigMadSeconds);
    EXPECT_DOUBLE_EQ(*snapshot.PcMinusIrigMadSeconds, 0.001);
    // The device carries local time as the settings' default sign has it.
    EXPECT_EQ(snapshot.OffsetSignSeen, EOffsetSign::Ieee1344);
    EXPECT_EQ(snapshot.CheckFailures, (std::array<uint64_t, HealthCheckCount>{}));
}

// The port opened in the middle of a frame: its quality bits lie in unknown
// places, and it failed no check.
TEST_F(SessionMetrics, AFrameCutByTheOpeningHasNoQuality) {
    TDeviceStream device({.TimeQuality = 15}, {});
    arrival = {FirstFrameUtc * Second, 1000 * Second};
    std::string cut = "\n";
    // Drops the first 40 characters, so each remaining one sits 40 places before where a count
    // from the start would look for it.
    cut += device.Next(FirstFrameUtc).FrameText.substr(40);
    cut += "\r\nM\r";
    session.ReceiveBytes(cut);
    const TMetricsSnapshot snapshot = MetricsSnapshotOf(session, {}, arrival.MonotonicNs, 0);
    // Both counts are asserted first: without them, empty quality could just mean that no frame
    // was taken in.
    ASSERT_EQ(snapshot.Frames, 1u);
    ASSERT_EQ(session.Health().SinceStart().CutFrames, 1u);
    EXPECT_FALSE(snapshot.Tfom);
    EXPECT_FALSE(snapshot.Ctq);
    EXPECT_EQ(snapshot.CheckFailures, (std::array<uint64_t, HealthCheckCount>{}));
}

TEST_F(SessionMetrics, MissingFramesFailedChecksAndWaitingLines) {
    // Every third second skipped, odd parity in one frame (in every frame, no
    // frame could be the reference missing ones are counted from); the logs'
    // folder gone.
    std::filesystem::remove_all(dir / "logs");
    Play(10, {}, {.SkipEvery = 3, .BadParityFrames = {4}}, [](int) -> int64_t { return 5; });
    TMetricsSnapshot snapshot = MetricsSnapshotOf(session, {}, arrival.MonotonicNs, 0);
    // Sent: seconds 0 1 3 4 6 7 9.
    EXPECT_EQ(snapshot.Frames, 7u);
    // Seconds 2, 5 and 8 are the gaps, each followed by a later frame: 10 played, 7 sent, 3
    // missing.
    EXPECT_EQ(snapshot.MissingFrames, 3u);
    EXPECT_EQ(snapshot.CheckFailures[static_cast<size_t>(EHealthCheck::Parity)], 1u);
    EXPECT_EQ(snapshot.CheckFailures[static_cast<size_t>(EHealthCheck::Shape)], 0u);
    EXPECT_GT(snapshot.LogBacklogLines, 7u * 2) << "raw, decoded and health lines wait";
    EXPECT_EQ(snapshot.LogLinesLost, 0u);

    std::filesystem::create_directory(dir / "logs");
    // One Tick with the folder back writes out what waited, without a new frame to prompt it.
    session.Tick();
    snapshot = MetricsSnapshotOf(session, {}, arrival.MonotonicNs, 0);
    EXPECT_EQ(snapshot.LogBacklogLines, 0u);
}

// With Input=Audio the snapshot carries the sound card: the last on-time
// mark's PC - IRIG and the signal as the demodulator measured it.
TEST(SessionAudioMetrics, TheCardsSignalAndTheLastMark) {
    TempDir dir;
    std::filesystem::create_directory(dir / "logs");
    WriteTestSettings(dir / "irigmon.ini",
                      {{ESetting::DataDirectory, (dir / "logs").string() + "/"},
                       {ESetting::Input, "Audio"},
                       {ESetting::AudioDevice, "hw:2,0"}});
    TFakeSerialPort port;
    TFakeAudioInput audio;
    TMonitorSession session{
        port, {}, TSettingsStore(dir / "irigmon.ini"), GetLogTime, {}, SystemArrivalTime, &audio};
    session.ApplySettings();
    EXPECT_EQ(MetricsLabelsOf(session).Port, "hw:2,0");
    const TMetricsSnapshot before = MetricsSnapshotOf(session, {}, 0, 0);
    EXPECT_TRUE(before.PortOpen);
    // Audio is there before the first frame, but its measurements stay empty, so a reader can tell
    // "not measured" from a level of zero.
    ASSERT_TRUE(before.Audio);
    EXPECT_FALSE(before.Audio->SignalLevel) << "nothing read yet";
    EXPECT_FALSE(before.Audio->OnTimePcMinusIrigSeconds);

    TAudioFrame frame;
    frame.Frame.Text = FromLatin1(EncodeFrame(UtcTimeFromSeconds(FirstFrameUtc), {}));
    frame.Frame.HasOnTime = true;
    // The on-time mark lies 23 000 ns after the frame's own second, which the snapshot gives as
    // 23e-6 s.
    frame.Frame.OnTimeNs = FirstFrameUtc * Second + 23'000;
    TAudioCaptureStatus status;
    status.Signal = {.Lock = EAmLock::Frames,
                     .Level = 0.5,
                     .ModulationRatio = 3.3,
                     .SnrDb = 41.0,
                     .SampleRateErrorPpm = -12.5};
    status.SamplesLost = 480;
    status.Overruns = 1;
    session.ReceiveAudioFrames(std::span(&frame, 1), status);
    const TMetricsSnapshot after = MetricsSnapshotOf(session, {}, 0, 0);
    ASSERT_TRUE(after.Audio);
    EXPECT_EQ(after.Audio->OnTimePcMinusIrigSeconds, 23e-6);
    EXPECT_EQ(after.Audio->Lock, 3);
    EXPECT_EQ(after.Audio->SignalLevel, 0.5);
    EXPECT_EQ(after.Audio->ModulationRatio, 3.3);
    EXPECT_EQ(after.Audio->SnrDecibels, 41.0);
    // Parts per million become a plain ratio, -12.5 / 1e6; the conversion may round, hence the
    // comparison with tolerance.
    EXPECT_DOUBLE_EQ(*after.Audio->SampleRateErrorRatio, -12.5e-6);
    EXPECT_EQ(after.Audio->SamplesLost, 480u);
    EXPECT_EQ(after.Audio->Overruns, 1u);
}

// The fixture's settings name no Input, and Audio is then left out altogether rather than filled
// with zeros.
TEST_F(SessionMetrics, ASerialInputHasNoAudioMetrics) {
    EXPECT_FALSE(MetricsSnapshotOf(session, {}, 0, 0).Audio);
}

} // namespace
