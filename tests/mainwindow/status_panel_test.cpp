// The status bar and the fields' marks: what the window tells about the
// port, the age of the last frame and the checks of each frame.

#include "app/status_colours.h"
#include "app/status_panel.h"
#include "gui/readable_palette.h"
#include "mainwindow/main_window_driver.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "support/test_frames.h"
#include "support/test_settings.h"
#include "tools/irigsim/local_time.h"

#include <QDateTime>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int64_t Second = 1'000'000'000;

// The worked example with bit 75 flipped: the frame completes odd parity.
std::string WithParityFlipped(std::string frame) {
    char& bit75 = frame[74];
    bit75 = bit75 == '1' ? '0' : '1';
    return frame;
}

class StatusPanelTest : public ::testing::Test {
protected:
    void WriteSettings(const std::string& port, bool online, std::vector<TestSetting> more) {
        std::vector<TestSetting> settings = {{ESetting::ComPort, port},
                                             {ESetting::GoOnlineAtStartup, online ? "1" : "0"},
                                             {ESetting::RememberWindowPosition, "0"},
                                             {ESetting::LogRawData, "0"},
                                             {ESetting::LogDecodedData, "0"},
                                             {ESetting::LogHealthData, "0"}};
        settings.insert(settings.end(), more.begin(), more.end());
        WriteTestSettings(dir / "irigmon.ini", settings);
    }

    // The window with its port open on a pseudo-terminal and a clock the test moves.
    std::unique_ptr<TestMainWindow> OpenWindow(bool online = true,
                                               std::vector<TestSetting> more = {}) {
        WriteSettings(pty->SlavePath(), online, std::move(more));
        auto window = std::make_unique<TestMainWindow>(nullptr, store, clock);
        Panel(*window).SetMonotonicClock([this] { return now; });
        EXPECT_TRUE(ShowUntilSettingsApplied(*window));
        return window;
    }

    static TStatusPanel& Panel(TfrmMain& window) {
        return *static_cast<TStatusPanel*>(window.statusBar());
    }

    // A frame sent on the line, and seen by the window.
    void Send(TfrmMain& window, const std::string& frame) {
        ASSERT_TRUE(SendFrame(window, *pty, frame));
    }

    // `count` seconds of the simulated device from `firstUtc` on, each in a read of its own.
    void Play(TfrmMain& window, TDeviceStream& device, int64_t firstUtc, int count) {
        for (int64_t second = firstUtc; second < firstUtc + count; ++second) {
            ASSERT_TRUE(SendFrames(window, *pty, device.Next(second).Bytes));
        }
    }

    // The port tells its owner why it closed, as it does after a fault.
    static void PortClosedByFault(TfrmMain& window, const TPortProblem& problem) {
        auto* port = window.findChild<TComPort*>();
        ASSERT_NE(port, nullptr);
        ASSERT_FALSE(port->Connected());
        port->OnClosedByFault(problem);
    }

    static QLabel* Piece(TfrmMain& window, const char* name) {
        auto* label = window.statusBar()->findChild<QLabel*>(name);
        EXPECT_NE(label, nullptr) << name;
        return label;
    }
    static QString Text(TfrmMain& window, const char* name) { return Piece(window, name)->text(); }
    static QColor Colour(TfrmMain& window, const char* name) {
        return Piece(window, name)->palette().color(QPalette::WindowText);
    }
    static QColor Tone(TfrmMain& window, EStatusTone tone) {
        return StatusToneColour(tone, window.statusBar()->palette());
    }

    // Whether the label, as drawn, has text pixels of exactly this colour.
    static bool Draws(QLabel* label, const QColor& colour) {
        const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == colour.rgb()) {
                    return true;
                }
            }
        }
        return false;
    }

    // The value labels drawn in red, by name.
    static QStringList RedValues(TfrmMain& window) {
        QStringList names;
        for (QLabel* label : window.centralWidget()->findChildren<QLabel*>()) {
            if (label->objectName().startsWith("lbl") && Draws(label, ValueFailedText)) {
                names << label->objectName();
            }
        }
        names.sort();
        return names;
    }

    TempDir dir;
    TSettingsStore store{dir / "irigmon.ini"};
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    int64_t now = 500 * Second;
    TLogClock clock = [](bool) {
        return TLogTime{2024, 3, 5, 14, 57, 0, 0};
    };
};

TEST_F(StatusPanelTest, SitsUnderTheUnchangedClientArea) {
    auto window = OpenWindow(false);
    EXPECT_EQ(window->centralWidget()->size(), QSize(588, 309));
    EXPECT_NE(qobject_cast<TStatusPanel*>(window->statusBar()), nullptr);
    EXPECT_GE(window->statusBar()->geometry().top(), window->centralWidget()->geometry().bottom());
    EXPECT_EQ(window->statusBar()->geometry().bottom(), window->rect().bottom());
    // Every caption says what its field means.
    for (int i = 1; i <= 14; ++i) {
        const QString name = QStringLiteral("Label%1").arg(i);
        EXPECT_FALSE(window->findChild<QLabel*>(name)->toolTip().isEmpty()) << name.toStdString();
    }
}

TEST_F(StatusPanelTest, ConnectionPieceFollowsThePort) {
    auto window = OpenWindow();
    const QString port = QString::fromStdString(pty->SlavePath());
    EXPECT_EQ(Text(*window, "lblConnection"), port + " open");
    EXPECT_EQ(Colour(*window, "lblConnection"), Tone(*window, EStatusTone::Good));

    window->Stopmonitoring1Click();
    EXPECT_EQ(Text(*window, "lblConnection"), port + " closed");
    EXPECT_EQ(Colour(*window, "lblConnection"), Tone(*window, EStatusTone::Plain));
    EXPECT_TRUE(Panel(*window).Fields().Dimmed()) << "a closed port's values are old";

    PortClosedByFault(*window, {TPortProblem::EKind::DeviceRemoved, 0, ""});
    EXPECT_EQ(Text(*window, "lblConnection"), port + " closed: the device was removed");
    EXPECT_EQ(Piece(*window, "lblConnection")->toolTip(),
              "The serial port " + port + " was closed: the device was removed");
    EXPECT_EQ(Colour(*window, "lblConnection"), Tone(*window, EStatusTone::Error));
}

TEST_F(StatusPanelTest, LongTextsGiveWayInsteadOfWideningTheWindow) {
    auto window = OpenWindow();
    Send(*window, WorkedExampleFrame);
    QCoreApplication::processEvents();
    for (const char* piece : {"lblConnection", "lblFrameAge", "lblOffset", "lblCounters"}) {
        EXPECT_EQ(Piece(*window, piece)->width(), Piece(*window, piece)->sizeHint().width())
            << piece << ": at the design width every piece is whole";
    }

    window->Stopmonitoring1Click();
    PortClosedByFault(
        *window, {TPortProblem::EKind::Other, 0,
                  "Input/output error while reading from the adapter behind the docking station"});
    QCoreApplication::processEvents();
    EXPECT_EQ(window->centralWidget()->size(), QSize(588, 309));
    EXPECT_LE(window->minimumSizeHint().width(), 588);
    // The reason stays whole; the counts give way first.
    QLabel* connection = Piece(*window, "lblConnection");
    EXPECT_EQ(connection->width(), connection->sizeHint().width());
    QLabel* counters = Piece(*window, "lblCounters");
    EXPECT_LT(counters->width(), counters->sizeHint().width());
    EXPECT_LE(counters->geometry().right(), window->statusBar()->width());

    // Wider, everything is whole again.
    window->resize(1000, window->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(counters->width(), counters->sizeHint().width());
}

TEST_F(StatusPanelTest, LastFrameAgesAndTheValuesDim) {
    auto window = OpenWindow();
    QLabel* year = window->findChild<QLabel*>("lblYear");
    EXPECT_EQ(Text(*window, "lblFrameAge"), "no frame yet");
    EXPECT_TRUE(Panel(*window).Fields().Dimmed());

    Send(*window, WorkedExampleFrame);
    // Each row: time since the frame, the words, their tone, whether the values dim.
    const struct {
        int64_t afterNs;
        const char* text;
        EStatusTone tone;
        bool dimmed;
    } steps[] = {
        {0, "last frame 0 s ago", EStatusTone::Plain, false},
        {Second + Second / 2, "last frame 1 s ago", EStatusTone::Plain, false},
        {2 * Second, "last frame 2 s ago", EStatusTone::Plain, false},
        {2 * Second + 1, "last frame 2 s ago", EStatusTone::Warning, true},
        {9 * Second, "last frame 9 s ago", EStatusTone::Warning, true},
        {10 * Second + Second / 2, "last frame 10 s ago", EStatusTone::Error, true},
        {3600 * Second, "last frame 3600 s ago", EStatusTone::Error, true},
    };
    const int64_t sent = now;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        now = sent + step.afterNs;
        window->tmrFileNameChangeTimer();
        EXPECT_EQ(Text(*window, "lblFrameAge"), step.text);
        EXPECT_EQ(Colour(*window, "lblFrameAge"), Tone(*window, step.tone));
        EXPECT_EQ(Panel(*window).Fields().Dimmed(), step.dimmed);
        EXPECT_TRUE(Draws(year, step.dimmed ? ValueDimmedText : ValueText));
    }

    // A new frame makes everything fresh again.
    Send(*window, WorkedExampleFrame);
    EXPECT_EQ(Text(*window, "lblFrameAge"), "last frame 0 s ago");
    EXPECT_FALSE(Panel(*window).Fields().Dimmed());
    EXPECT_TRUE(Draws(year, ValueText));
}

// The age turns red the moment the line counts as silent, as irigmond tells
// it, and its tooltip names the limits it follows.
TEST_F(StatusPanelTest, TheAgeTellsTheLimitsItFollows) {
    auto window = OpenWindow();
    const auto seconds = [](int64_t ns) {
        return QString::number(ns / Second);
    };
    EXPECT_EQ(Piece(*window, "lblFrameAge")->toolTip(),
              "The time since the last frame. After " + seconds(TStatusPanel::StaleAfterNs) +
                  " s without one the values are old and dim; after " + seconds(SilenceAfterNs) +
                  " s the line is silent.");

    Send(*window, WorkedExampleFrame);
    const int64_t sent = now;
    now = sent + SilenceAfterNs - 1;
    window->tmrFileNameChangeTimer();
    EXPECT_EQ(Colour(*window, "lblFrameAge"), Tone(*window, EStatusTone::Warning));
    now = sent + SilenceAfterNs;
    window->tmrFileNameChangeTimer();
    EXPECT_EQ(Colour(*window, "lblFrameAge"), Tone(*window, EStatusTone::Error));
}

TEST_F(StatusPanelTest, QualityOffsetAndCounts) {
    auto window = OpenWindow();
    EXPECT_EQ(Text(*window, "lblOffset"), QString("PC \u2212 IRIG: no trusted frame yet"));
    EXPECT_EQ(Text(*window, "lblCounters"), "0 frames, 0 missing, 0 failed");

    // The first frame after the opening may have waited in the line and the
    // second fails parity: PC - IRIG rests on the last two.
    TDeviceStream device({}, {}, {.BadParityFrames = {1}});
    Play(*window, device, FirstFrameUtc, 4);
    EXPECT_EQ(Text(*window, "lblQuality"), "locked");
    EXPECT_TRUE(ShownToolTip(Piece(*window, "lblQuality")).contains("TFOM 0"));
    // The mark is drawn in the tone of a good quality.
    const QImage mark = Piece(*window, "lblQualityMark")->pixmap().toImage();
    EXPECT_EQ(mark.pixelColor(mark.width() / 2, mark.height() / 2),
              Tone(*window, EStatusTone::Good));
    // The simulated frames are from 2024: the PC is far ahead of them.
    const QRegularExpression offset(
        QString("^PC \u2212 IRIG \\+\\d+ s \u00B1 [\\d.]+ m?s \\(MAD [\\d.]+ m?s, 2 frames\\)$"));
    EXPECT_TRUE(offset.match(Text(*window, "lblOffset")).hasMatch())
        << Text(*window, "lblOffset").toStdString();
    const QString offsetTip = ShownToolTip(Piece(*window, "lblOffset"));
    EXPECT_TRUE(offsetTip.contains("over the last 2 frames whose arrival can be trusted"))
        << offsetTip.toStdString();
    EXPECT_TRUE(offsetTip.contains("the first frame after the port opened"));
    EXPECT_EQ(Text(*window, "lblCounters"), "4 frames, 0 missing, 1 failed");
    const QString counts = ShownToolTip(Piece(*window, "lblCounters"));
    EXPECT_TRUE(counts.contains("This hour: 4 frames")) << counts.toStdString();
    EXPECT_TRUE(counts.contains("parity: 1")) << counts.toStdString();
}

// The port opened in the middle of a frame: a note, nothing turns red.
TEST_F(StatusPanelTest, AFrameCutByTheOpeningIsNoFailure) {
    auto window = OpenWindow();
    TDeviceStream device({.TimeQuality = 15}, {});
    Send(*window, device.Next(FirstFrameUtc).FrameText.substr(40));
    EXPECT_EQ(RedValues(*window), QStringList{});
    EXPECT_EQ(Text(*window, "lblCounters"), "1 frames, 0 missing, 0 failed");
    EXPECT_TRUE(ShownToolTip(Piece(*window, "lblCounters"))
                    .startsWith("Since start: 1 frames, 0 missing, 0 with a failed check, 1 cut "
                                "short by the port's opening\n"));
    // Its quality bits lie in unknown places: no quality is shown for it.
    EXPECT_TRUE(Piece(*window, "lblQualityMark")->isHidden());
    EXPECT_EQ(Text(*window, "lblQuality"), "");

    // The next whole frame tells the quality: a fault, rightly red.
    Play(*window, device, FirstFrameUtc + 1, 1);
    EXPECT_FALSE(Piece(*window, "lblQualityMark")->isHidden());
    EXPECT_EQ(Text(*window, "lblCounters"), "2 frames, 0 missing, 0 failed");
}

TEST_F(StatusPanelTest, FailedChecksMarkTheirFieldsUntilAGoodFrame) {
    auto window = OpenWindow();
    const QStringList timeFields = {"lblDay", "lblTime", "lblYear"};
    QStringList all;
    for (QLabel* label : window->centralWidget()->findChildren<QLabel*>()) {
        if (label->objectName().startsWith("lbl") && label->objectName() != "lblNotice") {
            all << label->objectName();
        }
    }
    all.sort();
    ASSERT_EQ(all.size(), 14);

    // Each row: a faulty frame and the fields drawn in red after it.
    const struct {
        const char* what;
        std::string frame;
        QStringList red;
    } cases[] = {
        {"parity", WithParityFlipped(WorkedExampleFrame), {"lblParity"}},
        {"shape", WorkedExampleFrame.substr(0, 90), all},
        // Bits 1-4 are the seconds' units: 6 becomes 15, no decimal digit.
        {"seconds digit", "11110101" + WorkedExampleFrame.substr(8), {"lblSBS", "lblTime"}},
        // Bits 30-38 are the day's units and tens: day 000.
        {"day out of range",
         WorkedExampleFrame.substr(0, 29) + "000000000" + WorkedExampleFrame.substr(38),
         {"lblDay"}},
    };
    // The good frames follow on from each other: a faulty frame is no reference.
    TDeviceStream device({}, {});
    int64_t second = FirstFrameUtc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Send(*window, c.frame);
        EXPECT_EQ(RedValues(*window), c.red);
        EXPECT_TRUE(
            window->findChild<QLabel*>(c.red.front())->toolTip().startsWith("Failed checks: "));
        Play(*window, device, second++, 1);
        EXPECT_EQ(RedValues(*window), QStringList{});
        EXPECT_EQ(window->findChild<QLabel*>(c.red.front())->toolTip(), "");
    }
}

TEST_F(StatusPanelTest, SaysWhichParityTheDeviceUses) {
    auto window = OpenWindow();
    QLabel* parity = Piece(*window, "lblDeviceParity");
    Send(*window, WorkedExampleFrame);
    EXPECT_TRUE(parity->isHidden());
    Send(*window, WithParityFlipped(WorkedExampleFrame));
    EXPECT_FALSE(parity->isHidden());
    EXPECT_EQ(parity->text(), "device parity: odd");
    EXPECT_TRUE(
        parity->toolTip().startsWith("The device sends odd parity; the settings expect even"))
        << parity->toolTip().toStdString();
    // A frame that cannot be read says nothing about the sense.
    Send(*window, WorkedExampleFrame.substr(0, 90));
    EXPECT_FALSE(parity->isHidden());
    Send(*window, WorkedExampleFrame);
    EXPECT_TRUE(parity->isHidden());
}

TEST_F(StatusPanelTest, SaysWhichOffsetSignTheDeviceUses) {
    // A device that carries local time five hours behind UTC, in the IEEE 1344
    // sense, and frames of the seconds just past, so that one sign agrees
    // with the PC's clock.
    TControlFields control;
    SetOffset(control, -5 * 3600);
    const struct {
        const char* configured;
        bool shown;
        const char* text;
    } cases[] = {
        {"IEEE 1344", false, ""},
        {"C37.118-2005", true, "device offset sign: IEEE 1344"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        auto window = OpenWindow(true, {{ESetting::OffsetSign, c.configured}});
        QLabel* sign = Piece(*window, "lblDeviceOffsetSign");
        EXPECT_TRUE(sign->isHidden());
        TDeviceStream device(control, {}, {.LocalTime = {.Enabled = true}});
        Play(*window, device, QDateTime::currentSecsSinceEpoch() - 3, 3);
        EXPECT_EQ(!sign->isHidden(), c.shown);
        EXPECT_EQ(sign->text(), c.text);
        if (c.shown) {
            EXPECT_EQ(sign->toolTip(),
                      "The frames' time agrees with the PC's clock under offset sign IEEE 1344; "
                      "the settings expect C37.118-2005. Set Offset Sign on the Health page of "
                      "File > Settings.");
            EXPECT_EQ(Colour(*window, "lblDeviceOffsetSign"), Tone(*window, EStatusTone::Warning));
        }
        // A frame that cannot be read says nothing about the sign.
        Send(*window, WorkedExampleFrame.substr(0, 90));
        EXPECT_EQ(!sign->isHidden(), c.shown);
    }
}

TEST_F(StatusPanelTest, ColoursFollowALightOrDarkPalette) {
    const QPalette before = QApplication::palette();
    const auto expectReadable = [&](TfrmMain& window) {
        const QColor background = window.statusBar()->palette().color(QPalette::Window);
        for (const char* piece : {"lblConnection", "lblFrameAge", "lblQuality", "lblCounters"}) {
            EXPECT_GE(ContrastRatio(Colour(window, piece), background), 4.5) << piece;
        }
        EXPECT_EQ(Colour(window, "lblConnection"), Tone(window, EStatusTone::Error));
        EXPECT_EQ(Colour(window, "lblFrameAge"), Tone(window, EStatusTone::Error));
    };
    const QPalette light(QColor("#efefef"));
    const QPalette dark(QColor("#353535"));
    // Made under one palette, then the desktop switches to the other.
    for (const auto& [name, first, second] : {std::tuple{"light, then dark", light, dark},
                                              std::tuple{"dark, then light", dark, light}}) {
        SCOPED_TRACE(name);
        QApplication::setPalette(first);
        pty = std::make_unique<PtyPair>();
        auto window = OpenWindow();
        // The device stops answering: its line hangs up.
        Send(*window, WorkedExampleFrame);
        pty->CloseMaster();
        ASSERT_TRUE(WaitUntil([&] { return !window->PortConnected(); }));
        window->Stopmonitoring1Click();
        now += 20 * Second;
        window->tmrFileNameChangeTimer();
        expectReadable(*window);
        QApplication::setPalette(second);
        QCoreApplication::processEvents();
        expectReadable(*window);
    }
    QApplication::setPalette(before);
}

// A read that brings many frames paints once, and shows what frames read
// one at a time would have left; only PC - IRIG leaves out frames that
// came together.
TEST_F(StatusPanelTest, ABatchOfFramesShowsAsItsLastFrameLeftIt) {
    const auto shown = [](TfrmMain& window) {
        QStringList texts;
        for (QLabel* label : window.centralWidget()->findChildren<QLabel*>()) {
            texts << label->objectName() + "=" + label->text() + "|" + label->toolTip();
        }
        for (const char* piece : {"lblFrameAge", "lblQuality", "lblCounters", "lblDeviceParity",
                                  "lblDeviceOffsetSign"}) {
            texts << QString(piece) + "=" + Text(window, piece) + "|" +
                         ShownToolTip(Piece(window, piece)) + "|" +
                         (Piece(window, piece)->isHidden() ? "hidden" : "shown");
        }
        texts << RedValues(window);
        return texts;
    };
    constexpr int Frames = 29;
    QStringList oneAtATime;
    {
        auto window = OpenWindow();
        TDeviceStream device({}, {}, {.BadParityFrames = {Frames - 1}});
        Play(*window, device, FirstFrameUtc, Frames);
        oneAtATime = shown(*window);
    }
    pty = std::make_unique<PtyPair>();
    auto window = OpenWindow();
    int paints = 0;
    QObject::connect(&Panel(*window), &TStatusPanel::painted, [&] { ++paints; });
    TDeviceStream device({}, {}, {.BadParityFrames = {Frames - 1}});
    std::string batch;
    for (int i = 0; i < Frames; ++i) {
        batch += device.Next(FirstFrameUtc + i).Bytes;
    }
    ASSERT_TRUE(SendFrames(*window, *pty, batch, Frames));
    EXPECT_EQ(shown(*window), oneAtATime);
    EXPECT_LT(paints, Frames);
    EXPECT_EQ(Text(*window, "lblOffset"), QString("PC \u2212 IRIG: no trusted frame yet"));
}

} // namespace
