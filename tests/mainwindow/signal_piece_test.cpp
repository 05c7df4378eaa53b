// The sound card on the status bar: the signal's piece, its texts, tones and
// tooltips for the states a capture can be in, shown only while the sound
// card is the input; and the window on the real capture, the simulator's
// signal served by ALSA's file device.

#include "app/status_colours.h"
#include "app/status_panel.h"
#include "mainwindow/main_window_driver.h"
#include "support/am_sim.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/test_settings.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A fatal ASSERT needs a function returning void, so a missing piece is recorded as a failure here
// and the null pointer still goes back to the caller.
QLabel* Piece(const TfrmMain& window, const char* name) {
    QLabel* piece = StatusPiece(window, name);
    EXPECT_NE(piece, nullptr) << name;
    return piece;
}

// WindowText is the palette role a QLabel draws its text in, so this is the colour the user sees.
QColor Colour(const TfrmMain& window, const char* name) {
    return Piece(window, name)->palette().color(QPalette::WindowText);
}

// The expected colour is worked out from the status bar's own palette, not written down as fixed
// values, so the comparison holds under a light or a dark desktop theme.
QColor Tone(const TfrmMain& window, EStatusTone tone) {
    return StatusToneColour(tone, window.statusBar()->palette());
}

// The cast is unchecked and relies on the window having a TStatusPanel as its status bar. Through
// it a test can hand over a made-up capture status without opening a card.
TStatusPanel& Panel(TfrmMain& window) {
    return *static_cast<TStatusPanel*>(window.statusBar());
}

// Opens windows on a settings file of their own, with going online, the stored position and the
// logs switched off. The table tests then feed the status bar by hand, while the test on the real
// capture writes its own settings and uses only the folder and the store.
class SignalPieceTest : public ::testing::Test {
protected:
    // The window, its settings applied, monitoring off.
    std::unique_ptr<TestMainWindow> OpenWindow(const std::vector<TestSetting>& more) {
        std::vector<TestSetting> settings = {{ESetting::GoOnlineAtStartup, "0"},
                                             {ESetting::RememberWindowPosition, "0"},
                                             {ESetting::LogRawData, "0"},
                                             {ESetting::LogDecodedData, "0"},
                                             {ESetting::LogHealthData, "0"}};
        // The additions go after the common settings, so they should name other keys than the five
        // above.
        settings.insert(settings.end(), more.begin(), more.end());
        WriteTestSettings(store.Path(), settings);
        auto window = std::make_unique<TestMainWindow>(nullptr, store);
        EXPECT_TRUE(ShowUntilSettingsApplied(*window));
        return window;
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
};

// A capture reading a signal that reached `lock`.
TAudioCaptureStatus Reading(EAmLock lock, double level, double ratio, double ppm) {
    TAudioCaptureStatus status;
    status.State = ECaptureState::Capturing;
    status.Format = {.SampleRate = 48000, .Channels = 2};
    // The rate error counts as measured from the frames at the Frames lock alone; at a lower lock
    // the tooltip calls it an estimate from the carrier.
    status.Signal = {.Lock = lock,
                     .Level = level,
                     .ModulationRatio = ratio,
                     .SampleRateErrorPpm = ppm,
                     .SampleRateErrorFromFrames = lock == EAmLock::Frames};
    // The comparison relies on the order in which EAmLock declares its values. Below Elements the
    // SNR keeps its default, which the tooltip words as "not yet known".
    if (lock >= EAmLock::Elements) {
        status.Signal.SnrDb = 31.84;
    }
    if (lock != EAmLock::NoCarrier) {
        // A card that runs fast takes more samples per cycle, so the carrier seems slow by the
        // same share: 12.34 ppm gives 1000 * (1 - 0.00001234) = 999.98766, shown as 999.988 Hz.
        status.Signal.CarrierHz = 1000.0 * (1.0 - ppm * 1e-6);
    }
    return status;
}

// Works on its own copy, so a table row can take a plain reading and change just the fields it is
// about.
TAudioCaptureStatus With(TAudioCaptureStatus status,
                         const std::function<void(TAudioCaptureStatus&)>& change) {
    change(status);
    return status;
}

TEST_F(SignalPieceTest, TellsTheSignalInItsTone) {
    auto window = OpenWindow({{ESetting::Input, "Audio"},
                              {ESetting::AudioDevice, "hw:1,0"},
                              {ESetting::AudioChannel, "2"}});
    QLabel* piece = Piece(*window, "lblAudioSignal");
    ASSERT_FALSE(piece->isHidden());

    // Each row: the capture as last read, the piece's text and tone, and
    // lines its tooltip holds.
    const struct {
        const char* name;
        std::optional<TAudioCaptureStatus> status;
        // The level is 20 * log10 of the peak, rounded to whole decibels: 0.5 gives -6.02 and
        // shows -6, 0.25 gives -12.04 and shows -12. One 16-bit step is 1/32768, about -90.3 dB,
        // hence the "below -90 dBFS" text for tinier levels. The ratio stays out of the text until
        // it is known.
        const char* text;
        // The tone goes by the unrounded level: 0.0101 and 0.0099 both read "-40 dBFS", yet only
        // the second warns. A missing carrier outranks clipping, as the row with level 1.0 shows,
        // and a suspended or closed card outranks whatever its last signal was.
        EStatusTone tone;
        std::vector<const char*> tip;
    } cases[] = {
        {"never read",
         std::nullopt,
         "not capturing",
         EStatusTone::Plain,
         {"The sound card hw:1,0 is not being read; channel 2 carries the signal."}},
        {"no carrier",
         Reading(EAmLock::NoCarrier, 0.0, 0.0, 0.0),
         "no carrier",
         EStatusTone::Error,
         {"No carrier: no 1 kHz carrier found on this channel.", "Sample rate error not yet known.",
          "Check the wiring, the Audio Channel and the card's input level (File > Settings, "
          "Audio)."}},
        {"carrier only",
         Reading(EAmLock::Carrier, 0.5, 0.0, 12.34),
         "-6 dBFS, +12 ppm",
         EStatusTone::Plain,
         {"Sound card hw:1,0, channel 2 of 2 at 48000 Hz.",
          "Carrier found; the elements' timing and levels are not yet known.",
          "Level -6.0 dBFS: the peak of the mark, full scale 0 dBFS.",
          "Modulation ratio not yet known; SNR not yet known; polarity not yet known.",
          "Carrier 999.988 Hz by the card's nominal rate.",
          "Sample rate error +12.3 ppm, estimated from the carrier's frequency; it is measured "
          "against the on-time marks once two good frames came."}},
        {"elements, inverted",
         With(Reading(EAmLock::Elements, 0.25, 3.3, -3.0),
              [](TAudioCaptureStatus& s) { s.Signal.Inverted = true; }),
         "-12 dBFS, 3.3:1, -3 ppm",
         EStatusTone::Plain,
         {"Reading elements; no frame yet.",
          "Modulation ratio 3.30:1; SNR 31.8 dB; polarity inverted."}},
        {"frames",
         With(Reading(EAmLock::Frames, 0.5, 10.0 / 3.0, -7.46),
              [](TAudioCaptureStatus& s) {
                  // These counts reach the tooltip alone: even with overruns, lost samples and a
                  // faulty frame, the text and the plain tone follow the level, the ratio and the
                  // rate error.
                  s.Overruns = 2;
                  s.SamplesLost = 960;
                  s.Signal.GoodFrames = 58;
                  s.Signal.FaultyFrames = 1;
                  s.Signal.CutFrames = 2;
                  s.Signal.UnreadableElements = 3;
                  s.Signal.CaptureGaps = 2;
              }),
         "-6 dBFS, 3.3:1, -7 ppm",
         EStatusTone::Plain,
         {"Reading frames.", "Modulation ratio 3.33:1; SNR 31.8 dB; polarity normal.",
          "Sample rate error -7.46 ppm, measured against the frames' on-time marks.",
          "Frames: 58 good, 1 faulty, 2 cut; 3 unreadable elements; 2 capture gaps.",
          "Overruns 2; samples lost 960."}},
        // -39.9 dBFS is still enough, -40.1 not.
        {"low but enough",
         Reading(EAmLock::Frames, 0.0101, 3.3, 0.4),
         "-40 dBFS, 3.3:1, +0 ppm",
         EStatusTone::Plain,
         {}},
        {"too low",
         Reading(EAmLock::Frames, 0.0099, 3.3, 0.4),
         "-40 dBFS, 3.3:1, +0 ppm",
         EStatusTone::Warning,
         {"The level is low: below -40 dBFS the card's own noise and its 16-bit steps come close "
          "to the signal, and the on-time marks scatter more. Attenuate less, or turn the card's "
          "input up."}},
        // -0.54 dBFS is still clear of clipping, -0.46 not.
        {"high but clear",
         Reading(EAmLock::Frames, 0.9397, 3.3, 0.0),
         "-1 dBFS, 3.3:1, +0 ppm",
         EStatusTone::Plain,
         {}},
        {"clipping",
         Reading(EAmLock::Frames, 0.9484, 3.3, 0.0),
         "0 dBFS, 3.3:1, +0 ppm",
         EStatusTone::Warning,
         {"The signal clips: above -0.5 dBFS the card cuts its peaks off, and the marks lose "
          "their shape. Attenuate more, or turn the card's input down."}},
        // The level of digital silence, under one step of the samples.
        {"below the samples' steps",
         Reading(EAmLock::Carrier, 1e-300, 0.0, 40.0),
         "below -90 dBFS, +40 ppm",
         EStatusTone::Warning,
         {"Level below -90 dBFS: less than one step of the card's 16-bit samples."}},
        {"clipping without a carrier",
         Reading(EAmLock::NoCarrier, 1.0, 0.0, 0.0),
         "no carrier",
         EStatusTone::Error,
         {"Level 0.0 dBFS: the peak of the mark, full scale 0 dBFS."}},
        {"suspended",
         With(Reading(EAmLock::Frames, 0.5, 3.3, 1.0),
              [](TAudioCaptureStatus& s) { s.State = ECaptureState::Suspended; }),
         "card suspended",
         EStatusTone::Warning,
         {"The system suspended the card; it is read again once it resumes."}},
        {"stopped",
         With(Reading(EAmLock::Frames, 0.5, 3.3, 1.0),
              [](TAudioCaptureStatus& s) { s.State = ECaptureState::Closed; }),
         "not capturing",
         EStatusTone::Plain,
         {"The sound card hw:1,0 is not being read; channel 2 carries the signal."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows go through one window in turn, so a text or a tone left over from the row
        // before would fail the next.
        Panel(*window).ShowSignal(c.status);
        EXPECT_EQ(piece->text(), c.text);
        EXPECT_EQ(Colour(*window, "lblAudioSignal"), Tone(*window, c.tone));
        // Lines are compared whole, so a listed line must match to the last character, while
        // further lines in the tooltip are allowed.
        const QStringList tip = ShownToolTip(piece).split('\n');
        for (const char* line : c.tip) {
            EXPECT_TRUE(tip.contains(line)) << line << "\nin:\n" << tip.join('\n').toStdString();
        }
        EXPECT_FALSE(piece->isHidden());
    }
}

TEST_F(SignalPieceTest, ShowsOnlyWhileTheSoundCardIsTheInput) {
    // No Input is set, and the hidden piece shows that the window then takes the serial port.
    auto window = OpenWindow({});
    QLabel* piece = Piece(*window, "lblAudioSignal");
    EXPECT_TRUE(piece->isHidden());
    // A serial window is never told of a card's signal.
    Panel(*window).ShowSignal(Reading(EAmLock::NoCarrier, 0.0, 0.0, 0.0));
    EXPECT_TRUE(piece->isHidden());
    EXPECT_EQ(piece->text(), "not capturing");

    WriteTestSettings(store.Path(), {{ESetting::GoOnlineAtStartup, "0"},
                                     {ESetting::Input, "Audio"},
                                     {ESetting::RememberWindowPosition, "0"}});
    // Called directly, because activation applies the settings once and the window is already
    // active.
    window->LoadSettings();
    EXPECT_FALSE(piece->isHidden());
    EXPECT_EQ(piece->text(), "not capturing");
    // No AudioDevice is written either, so the card's name falls back to "default".
    EXPECT_EQ(StatusText(*window, "lblConnection"), "default closed");
    Panel(*window).ShowSignal(Reading(EAmLock::NoCarrier, 0.0, 0.0, 0.0));
    EXPECT_EQ(piece->text(), "no carrier");

    WriteTestSettings(store.Path(), {{ESetting::GoOnlineAtStartup, "0"},
                                     {ESetting::Input, "Serial"},
                                     {ESetting::RememberWindowPosition, "0"}});
    window->LoadSettings();
    EXPECT_TRUE(piece->isHidden());
    // What the card told does not come back with it.
    WriteTestSettings(store.Path(), {{ESetting::GoOnlineAtStartup, "0"},
                                     {ESetting::Input, "Audio"},
                                     {ESetting::RememberWindowPosition, "0"}});
    window->LoadSettings();
    // The last status handed over said "no carrier", so this text shows that changing the input
    // cleared it.
    EXPECT_EQ(piece->text(), "not capturing");
    EXPECT_EQ(Colour(*window, "lblAudioSignal"), Tone(*window, EStatusTone::Plain));
}

// The window on the real capture: irigsim's signal, a card 40 ppm fast,
// through ALSA's file device, which gives it at once. Its last seconds are
// noise without a carrier, and silence follows.
TEST_F(SignalPieceTest, FollowsTheCardsSignalOnceASecond) {
    TAmSim sim{.Frames = 8, .Ppm = 40.0};
    sim.Options = {"--snr", "30", "--seed", "5", "--dropout", "3100@5"};
    // Of the eight frames made, five are expected to count as good; the tooltip at the end must
    // give exactly this number.
    constexpr int keyedFrames = 5;
    const ChildResult made = RunToEnd(sim.Command(dir / "signal.wav"));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // At 48000 Hz the last argument comes to 48000 * 3 / 2 = 72000 samples, one and a half
    // seconds.
    WriteRaw(dir / "signal.wav", dir / "signal.raw", sim.SampleRate * 3 / 2);
    // Declared before the window, so the device is there when the capture opens and is destroyed
    // only after the window has gone.
    const TAlsaFileDevice device(dir.path(), dir / "signal.raw", dir / "captured.raw");

    WriteTestSettings(store.Path(), {{ESetting::GoOnlineAtStartup, "1"},
                                     {ESetting::RememberWindowPosition, "0"},
                                     {ESetting::LogRawData, "0"},
                                     {ESetting::LogDecodedData, "0"},
                                     {ESetting::LogHealthData, "0"},
                                     {ESetting::Input, "Audio"},
                                     {ESetting::AudioDevice, TAlsaFileDevice::Name}});
    // Built here but shown only after the slot below is connected. The file device gives its
    // signal at once, so a later connection could miss the third frame.
    TestMainWindow window(nullptr, store);
    // The once-a-second tick as it falls at the third good frame, when the
    // rate error is measured from the frames: the signal's piece shows the
    // capture as that frame's read left it.
    auto* core = window.findChild<TMonitorCore*>();
    ASSERT_NE(core, nullptr);
    int goodFrames = 0;
    QString atFrame;
    QString tipAtFrame;
    EStatusTone toneAtFrame{};
    QObject::connect(core, &TMonitorCore::frameChecked, &window, [&](const THealthVerdict& v) {
        // A frame with a failed check stops at the left operand and is not counted. The test for
        // exactly 3 takes the snapshot once, so later frames cannot overwrite it.
        if (v.Failed.None() && ++goodFrames == 3) {
            // The tick is called by hand: the whole signal may pass between two real ticks, which
            // would then show some later state of the capture.
            window.tmrFileNameChangeTimer();
            atFrame = StatusText(window, "lblAudioSignal");
            tipAtFrame = ShownToolTip(Piece(window, "lblAudioSignal"));
            // Whatever is not the plain colour is kept as Warning, an error's colour too; that is
            // enough, since the check below asks only for Plain.
            toneAtFrame = Colour(window, "lblAudioSignal") == Tone(window, EStatusTone::Plain)
                              ? EStatusTone::Plain
                              : EStatusTone::Warning;
        }
    });
    ASSERT_TRUE(ShowUntilSettingsApplied(window));
    EXPECT_EQ(StatusText(window, "lblConnection"), QString(TAlsaFileDevice::Name) + " open");
    EXPECT_EQ(Colour(window, "lblConnection"), Tone(window, EStatusTone::Good));
    ASSERT_TRUE(WaitUntil([&] { return FramesCounted(window) >= keyedFrames; }));

    // The mark's peak at half of full scale, the ratio of 10:3.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^-6 dBFS, 3\\.3:1, \\+(\\d+) ppm$")).match(atFrame);
    ASSERT_TRUE(match.hasMatch()) << atFrame.toStdString();
    // The pattern demands the plus sign, so the card must read as fast, by 35 to 45 ppm. At 48000
    // Hz, 40 ppm is a drift of 1.92 samples a second.
    EXPECT_NEAR(match.captured(1).toInt(), 40, 5);
    EXPECT_EQ(toneAtFrame, EStatusTone::Plain);
    EXPECT_TRUE(tipAtFrame.contains("\nReading frames.\n")) << tipAtFrame.toStdString();
    EXPECT_TRUE(tipAtFrame.startsWith(QString("Sound card ") + TAlsaFileDevice::Name +
                                      ", channel 1 of 1 at 48000 Hz."))
        << tipAtFrame.toStdString();
    EXPECT_TRUE(tipAtFrame.contains("measured against the frames' on-time marks"));

    // The marks are timed by the samples: their spread is in microseconds.
    const QString offset = StatusText(window, "lblOffset");
    // Only the form is checked, not the values. The escapes are the minus sign, the plus-minus
    // sign and the micro sign; a spread given in another unit, such as milliseconds, would not
    // match.
    EXPECT_TRUE(QRegularExpression(QString("^PC \u2212 IRIG \\+\\d+ s \u00B1 [\\d.]+ \u00B5s "
                                           "\\(MAD [\\d.]+ \u00B5s, \\d frames\\)$"))
                    .match(offset)
                    .hasMatch())
        << offset.toStdString();
    // The settings written above name no latency correction, so it stands at 0.
    EXPECT_TRUE(ShownToolTip(Piece(window, "lblOffset"))
                    .contains("The latency correction of 0 \u00B5s is taken off."));

    // The carrier gone: told by the next ticks.
    ASSERT_TRUE(WaitUntil([&] { return StatusText(window, "lblAudioSignal") == "no carrier"; }))
        << StatusText(window, "lblAudioSignal").toStdString() << "\n"
        << ShownToolTip(Piece(window, "lblAudioSignal")).toStdString();
    EXPECT_EQ(Colour(window, "lblAudioSignal"), Tone(window, EStatusTone::Error));
    // The counts outlive the carrier, and the noise after the last keyed frame must not have added
    // a good one.
    EXPECT_TRUE(ShownToolTip(Piece(window, "lblAudioSignal"))
                    .contains(QString("Frames: %1 good").arg(keyedFrames)));
}

} // namespace
